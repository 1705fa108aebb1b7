#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;

// The about page: title, version, copyright, the licence agreement and the
// working folder the program keeps its files in.
class uLicense : public QWidget
{
    Q_OBJECT
  public:
    explicit uLicense(const QString& workingFolder, QWidget* parent = nullptr);

    static QString VersionText(int major, int minor, int revision);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* lblTitle;
    QLabel* lblVersion;
    QLabel* lblCopyright;
    QPlainTextEdit* txtLicense;
    QLabel* lblFolder;
};
