/*
 * Builds and runs the modal about dialog. The constructor stores the title and the year source,
 * then createComponents builds the widgets and grid layout, and FormCreate fills in their texts
 * from about_texts.h and GlobalVars and centres the window. Clicks on the link label reach
 * LabelWebClick through eventFilter, and OK closes the dialog with accept. ShowAboutBox keeps the
 * dialog on its stack and publishes it through FormAbout only while exec runs.
 */
#include "about/form_about.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "about/about_texts.h"
#include "app/globals.h"
#include "app/util_funcs.h"

namespace tess {

// Set only inside ShowAboutBox, for the length of its exec call, and null at every other time.
TFormAbout* FormAbout = nullptr;

namespace {
QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// The default clock reads the local date on each call, but FormCreate calls it once, so the year
// stays fixed while the dialog is open.
TFormAbout::YearSource TFormAbout::currentYearOfSystem() {
    return [] { return currentLocalYear(); };
}

TFormAbout::TFormAbout(std::string appTitle, QWidget* owner, YearSource year)
    : QDialog(owner), m_appTitle(std::move(appTitle)), m_year(std::move(year)) {
    setObjectName(QStringLiteral("FormAbout"));
    // This must run before FormCreate, which writes through the label pointers this call sets.
    createComponents();
    FormCreate();
}

void TFormAbout::createComponents() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    // A dialog border: fixed size, no resizing.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(382, 218);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setHorizontalSpacing(10);
    layout->setVerticalSpacing(4);

    ImageIcon = new QLabel(this);
    ImageIcon->setObjectName(QStringLiteral("ImageIcon"));
    ImageIcon->setFixedSize(33, 33);
    LabelAppName = new QLabel(this);
    LabelAppName->setObjectName(QStringLiteral("LabelAppName"));
    QFont bold = font;
    bold.setPointSize(9);
    bold.setBold(true);
    LabelAppName->setFont(bold);
    // Placeholder text only: FormCreate replaces it with aboutVersionLine before the dialog is
    // shown.
    LabelVersion = new QLabel(QStringLiteral("Version %s"), this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    auto* titleBox = new QVBoxLayout;
    titleBox->setSpacing(2);
    titleBox->addWidget(LabelAppName);
    titleBox->addWidget(LabelVersion);
    // Grid rows: 0 holds the icon and the title box, 1 the rights line, 2 the notice, 3 is empty
    // and 4 holds the link and OK.
    layout->addWidget(ImageIcon, 0, 0, Qt::AlignTop);
    layout->addLayout(titleBox, 0, 1);

    LabelCopyRight = new QLabel(this);
    LabelCopyRight->setObjectName(QStringLiteral("LabelCopyRight"));
    // One line as a rule; a long rights holder wraps rather than being cut off.
    LabelCopyRight->setWordWrap(true);
    layout->addWidget(LabelCopyRight, 1, 0, 1, 2);
    LabelWarning = new QLabel(this);
    LabelWarning->setObjectName(QStringLiteral("LabelWarning"));
    LabelWarning->setWordWrap(true);
    LabelWarning->setFixedWidth(347);
    LabelWarning->setMinimumHeight(52);
    LabelWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(LabelWarning, 2, 0, 1, 2);
    // The empty row 3 takes any spare height inside the fixed size, which keeps the bottom row at
    // the lower edge.
    layout->setRowStretch(3, 1);

    auto* bottom = new QHBoxLayout;
    LabelWeb = new QLabel(this);
    LabelWeb->setObjectName(QStringLiteral("LabelWeb"));
    QFont link = font;
    link.setUnderline(true);
    LabelWeb->setFont(link);
    QPalette blue = LabelWeb->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    LabelWeb->setPalette(blue);
    LabelWeb->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so this filter turns left-button releases on the link into
    // LabelWebClick.
    LabelWeb->installEventFilter(this);
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonOK->setAutoDefault(true);
    bottom->addWidget(LabelWeb);
    bottom->addStretch(1);
    bottom->addWidget(ButtonOK);
    layout->addLayout(bottom, 4, 0, 1, 2);

    connect(ButtonOK, &QPushButton::clicked, this, &TFormAbout::ButtonOKClick);
}

void TFormAbout::FormCreate() {
    setWindowTitle(qs(aboutCaption(m_appTitle)));
    const QIcon icon = QApplication::windowIcon();
    // Without an application window icon the image label stays empty.
    if (!icon.isNull()) ImageIcon->setPixmap(icon.pixmap(32, 32));
    const int year = m_year();
    LabelAppName->setText(qs(m_appTitle));
    LabelWeb->setText(qs(GlobalVars.HelpHomePageLink));
    LabelVersion->setText(qs(aboutVersionLine(GlobalVars.Version)));
    LabelCopyRight->setText(qs(aboutRightsLine(year, GlobalVars.RightsHolder)));
    LabelWarning->setText(qs(aboutLegalNotice()));
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - width()) / 2,
             area.top() + (area.height() - height()) / 2);
    }
}

// Returns true only for a left-button release on the link, so that event is consumed; all other
// events go on to QDialog.
bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelWeb && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LabelWebClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::LabelWebClick() {
    // An empty link leaves nothing to open.
    if (GlobalVars.HelpHomePageLink.empty()) return;
    OpenLink(GlobalVars.HelpHomePageLink);
}

void TFormAbout::ButtonOKClick() {
    accept();
}

void ShowAboutBox(const std::string& appTitle, QWidget* owner) {
    TFormAbout about(appTitle, owner);
    FormAbout = &about;
    // The destructor clears FormAbout whenever the function leaves, by return or by exception, so
    // the pointer never outlives the dialog.
    struct Reset {
        ~Reset() { FormAbout = nullptr; }
    } reset;
    about.exec();
}

}  // namespace tess
