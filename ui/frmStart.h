#pragma once
#include <QMainWindow>

// The main window. Loading it registers the file kinds; closing it ends the
// patch.
class frmStart : public QMainWindow
{
    Q_OBJECT
  public:
    explicit frmStart(QWidget* parent = nullptr);

  protected:
    void closeEvent(QCloseEvent* event) override;
};
