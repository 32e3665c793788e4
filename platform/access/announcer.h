#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

namespace hexlife {

// Where Qt has no announcements (before 6.8): a notification that shows for a moment, which a
// screen reader speaks as it appears. It has no size, so it draws nothing and takes no input.
class Notice : public QWidget {
    Q_OBJECT

  public:
    explicit Notice(QWidget* parent);
};

// Says a short text to a screen reader at once, wherever the focus is: Qt's announcement where
// Qt has it, a Notice otherwise. Call it only while a client is connected.
class Announcer : public QObject {
    Q_OBJECT

  public:
    // The text comes from source (a widget, whose child this becomes).
    explicit Announcer(QWidget* source);

    void Say(const QString& text);

  private:
    QWidget* source_;
    Notice* notice_ = nullptr;
};

}  // namespace hexlife
