// The viewer's windows, one per sharer: "<name> 的屏幕共享", the picture scaled to the window
// keeping its aspect, resizable; closed when the sharing ends. Closing one by hand tells the
// receiver to drop that sharer's link.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

#include "receiver.h"

namespace jov::scrgrab {

// Deletes a window of ours, unless the application's destructor has begun: Qt has by then taken
// down what a widget's destructor needs, and the process is ending anyway. The component closes
// its windows when the application quits (aboutToQuit), so this is for programs that end
// without an event loop.
void deleteWindow(QWidget* window);

class ViewerWindow : public QWidget {
  public:
    ViewerWindow(const QString& sharerName, std::function<void()> closedByUser);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    // Closes without calling back (the sharing ended on its own).
    void closeQuietly();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QImage picture_;
    std::function<void()> closedByUser_;
};

class ViewerWindows : public QObject, public ViewerDisplay {
  public:
    explicit ViewerWindows(QObject* parent = nullptr);
    ~ViewerWindows() override;
    // Closes and deletes every viewer window.
    void closeAll();
    // Who to tell when the user closes a window.
    void setReceiver(Receiver* receiver) { receiver_ = receiver; }

    void showPicture(uint32_t sharerId, const QString& sharerName, const QImage& picture) override;
    void endSharing(uint32_t sharerId) override;
    ViewerWindow* window(uint32_t sharerId) const;

  private:
    std::map<uint32_t, QPointer<ViewerWindow>> windows_;
    QPointer<Receiver> receiver_;
};

}  // namespace jov::scrgrab
