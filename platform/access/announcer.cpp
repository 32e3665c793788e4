#include "platform/access/announcer.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QMetaObject>
#include <QtGlobal>

#include "platform/access/boardtable.h"

namespace hexlife {

Notice::Notice(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

Announcer::Announcer(QWidget* source) : QObject(source), source_(source) {
    InstallAccessibleFactory();
}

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
