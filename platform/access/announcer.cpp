#include "platform/access/announcer.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QtGlobal>

namespace hexlife {

namespace {

// A Notice is a notification to assistive technology, which speaks it as it appears.
QAccessibleInterface* NoticeInterface(const QString&, QObject* object) {
    auto* notice = qobject_cast<Notice*>(object);
    if (notice == nullptr) return nullptr;
    return new QAccessibleWidget(notice, QAccessible::Notification);
}

}  // namespace

Notice::Notice(QWidget* parent) : QWidget(parent) {
    // Before anything reports a change to Qt, which makes the interface then and keeps it.
    static const bool installed = [] {
        QAccessible::installFactory(NoticeInterface);
        return true;
    }();
    (void)installed;
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

Announcer::Announcer(QWidget* source) : QObject(source), source_(source) {}

void Announcer::Say(const QString& text) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(source_, text);
    QAccessible::updateAccessibility(&announcement);
#else
    if (notice_ == nullptr) notice_ = new Notice(source_);
    notice_->hide();
    notice_->setAccessibleName(text);
    // Appearing is what a reader speaks; hidden again once shown, it can appear anew.
    notice_->show();
    QMetaObject::invokeMethod(
        notice_, [notice = notice_] { notice->hide(); }, Qt::QueuedConnection);
#endif
}

}  // namespace hexlife
