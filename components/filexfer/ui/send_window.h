// The file-sending window ("发送文件"): the members to send to (check boxes), the files chosen
// (a file dialog or dropped onto the window), "发送", and the progress rows of what is sent.
#pragma once

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "transfer_service.h"
#include "ui/transfer_rows.h"

namespace jov::filexfer {

class SendWindow : public QWidget {
    Q_OBJECT
  public:
    explicit SendWindow(QWidget* parent = nullptr);

    // The members on offer; those checked before stay checked.
    void setMembers(const std::map<uint32_t, Member>& members);
    // Regular files only; a file already listed is not listed twice.
    void addFiles(const QStringList& paths);
    void setMemberChecked(uint32_t id, bool checked);

    std::vector<uint32_t> checkedMembers() const;
    QStringList files() const;
    TransferRowList& rows() { return *rows_; }
    QPushButton& sendButton() { return *send_; }
    QPushButton& addButton() { return *add_; }

  signals:
    void sendRequested(const std::vector<uint32_t>& members, const QStringList& files);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void chooseFiles();
    void removeChosen();
    void send();
    void updateButtons();

    QListWidget* members_;
    QListWidget* files_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* send_;
    QLabel* hint_;
    TransferRowList* rows_;
};

}  // namespace jov::filexfer
