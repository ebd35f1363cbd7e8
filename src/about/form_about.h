// TFormAbout: the modal about box. It shows the application icon, the application title,
// the version, the rights line with the current year and the rights holder, a legal
// notice and the home-page link, which it opens through OpenLink. Its texts come from
// about_texts.h and the product information in GlobalVars.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace tess {

class TFormAbout : public QDialog {
    Q_OBJECT
  public:
    using YearSource = std::function<int()>;

    // `appTitle` is the application title; `year` gives the current year (the system
    // date unless a test puts its own clock in).
    TFormAbout(std::string appTitle, QWidget* owner, YearSource year = currentYearOfSystem());

    void FormCreate();
    void LabelWebClick();
    void ButtonOKClick();

    QLabel* ImageIcon = nullptr;
    QLabel* LabelAppName = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelCopyRight = nullptr;
    QLabel* LabelWarning = nullptr;
    QLabel* LabelWeb = nullptr;
    QPushButton* ButtonOK = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static YearSource currentYearOfSystem();
    void createComponents();

    std::string m_appTitle;
    YearSource m_year;
};

// The instance the main window's "About" command shows; null while none is open.
extern TFormAbout* FormAbout;

// The main window's "About": creates the dialog owned by `owner`, shows it modally,
// releases it.
void ShowAboutBox(const std::string& appTitle, QWidget* owner);

}  // namespace tess
