// The about box: its texts from the product information, the year from the clock, Enter
// closing it, the link going to the desktop's opener, and the main window's "About".
#include "about/form_about.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "about/about_texts.h"
#include "app/globals.h"
#include "app/util_funcs.h"
#include "mainwindow/form_tessarine.h"
#include "support/scoped_env.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "widgets/dialogs.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Lets each check compare QString results against plain std::string literals.
std::string str(const QString& s) {
    return s.toStdString();
}

// The product information of one test; the record is put back afterwards.
class AboutTest : public ::testing::Test {
  protected:
    // Copies the whole global record before changing it, so the destructor can restore every
    // field. It also installs an opener that only records each link handed to it.
    AboutTest() : m_saved(GlobalVars) {
        GlobalVars.Version = "2.5.1";
        GlobalVars.RightsHolder = "Example Rights Ltd";
        GlobalVars.HelpHomePageLink = "https://example.org/tessarine";
        m_previousOpener =
            setLinkOpener([this](const std::string& link) { m_opened.push_back(link); });
    }
    // Undoes the constructor's two changes in reverse order: first the previous opener, then the
    // saved record.
    ~AboutTest() override {
        setLinkOpener(m_previousOpener);
        GlobalVars = m_saved;
    }
    TGlobalVars m_saved;
    LinkOpener m_previousOpener;
    std::vector<std::string> m_opened;
};

TEST_F(AboutTest, FillsItsTextsFromTheProductInformation) {
    // The third argument supplies the current year, so the rights line's range ends at the clock's
    // value whatever the real date is.
    TFormAbout about("Tessarine Test", nullptr, [] { return 2031; });
    EXPECT_EQ(str(about.windowTitle()), "About Tessarine Test");
    EXPECT_EQ(str(about.LabelAppName->text()), "Tessarine Test");
    EXPECT_EQ(str(about.LabelVersion->text()), "Version 2.5.1");
    EXPECT_EQ(str(about.LabelCopyRight->text()),
              "Copyright \xC2\xA9 2026-2031 Example Rights Ltd. All rights reserved.");
    // When the year passed in equals the first year, the line names that single year instead of a
    // range.
    EXPECT_EQ(aboutRightsLine(2026, "H"), "Copyright \xC2\xA9 2026 H. All rights reserved.");
    EXPECT_EQ(str(about.LabelWarning->text()), aboutLegalNotice());
    EXPECT_TRUE(about.LabelWarning->wordWrap());
    EXPECT_EQ(str(about.LabelWeb->text()), "https://example.org/tessarine");
    EXPECT_EQ(about.LabelWeb->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(about.LabelWeb->font().underline());
    EXPECT_EQ(str(about.ButtonOK->text()), "OK");
    EXPECT_TRUE(about.ButtonOK->isDefault());
    EXPECT_EQ(about.size(), QSize(382, 218));
}

TEST_F(AboutTest, EmptyProductValuesLeaveEmptyTexts) {
    GlobalVars.Version.clear();
    GlobalVars.HelpHomePageLink.clear();
    TFormAbout about("", nullptr, [] { return 2030; });
    EXPECT_EQ(str(about.LabelVersion->text()), "Version ");
    EXPECT_EQ(str(about.windowTitle()), "About ");
    EXPECT_EQ(str(about.LabelWeb->text()), "");
    about.show();
    // With an empty link the click reaches the label, but the opener is never called.
    QTest::mouseClick(about.LabelWeb, Qt::LeftButton);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(AboutTest, YearFollowsTheClockWhenTheDialogOpens) {
    // The clock is read while each dialog is built, so changing the year between the two
    // constructions gives each dialog its own value.
    int year = 2040;
    auto clock = [&year] { return year; };
    TFormAbout first("T", nullptr, clock);
    year = 2041;
    TFormAbout second("T", nullptr, clock);
    EXPECT_NE(str(first.LabelCopyRight->text()).find("-2040 "), std::string::npos);
    EXPECT_NE(str(second.LabelCopyRight->text()).find("-2041 "), std::string::npos);
    // The system clock, read independently.
    TFormAbout now("T", nullptr);
    // A dialog built without a clock must match the line derived from the system date.
    EXPECT_EQ(str(now.LabelCopyRight->text()),
              aboutRightsLine(QDate::currentDate().year(), "Example Rights Ltd"));
}

TEST_F(AboutTest, EnterClosesTheDialogWithOk) {
    TFormAbout about("T", nullptr);
    about.show();
    // Key events reach the dialog only once it is exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Return goes to the default OK button, which accepts the dialog.
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST_F(AboutTest, ClickingTheLinkHandsItToTheOpener) {
    TFormAbout about("T", nullptr);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.LabelWeb, Qt::LeftButton);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], "https://example.org/tessarine");
    // A right click neither calls the opener nor closes the dialog.
    QTest::mouseClick(about.LabelWeb, Qt::RightButton);
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(about.isVisible());
}

TEST_F(AboutTest, MainWindowAboutShowsTheProductsNameAndVersionModally) {
    TempDir home;
    // Points these variables into the temporary folder, so everything the main window looks up
    // through them stays inside it.
    ScopedEnv homeEnv("HOME", home.path().string());
    ScopedEnv configEnv("XDG_CONFIG_HOME", (home.path() / ".config").string());
    ScopedEnv wineEnv("WINEPREFIX", (home.path() / "no-wine").string());
    fs::create_directories(home.path() / "Documents");
    std::string plain = "[SYSTEM]\r\nName=Tessarine Test\r\nVersion=3.0\r\nCopyright=Holder\r\n";
    std::string inverted;
    // Inverts each line on its own and keeps the CRLF breaks plain. Because the text ends with a
    // break, find() never returns npos before start reaches the end.
    for (std::size_t start = 0; start < plain.size();) {
        const std::size_t end = plain.find("\r\n", start);
        inverted += InvertText(plain.substr(start, end - start)) + "\r\n";
        start = end + 2;
    }
    test::writeFile(home.file("vantrel.dll"), inverted);
    test::ScriptedDialogs dialogs;
    // The form takes the version and rights holder from this file, as the checks inside the timer
    // show.
    TFormTessarine form(FormContext{&dialogs, "Tessarine Test", home.str("vantrel.dll")});
    form.showAsStored();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    bool inspected = false;
    // The About dialog is modal while trigger() runs, so its checks must come from a timer on the
    // event loop. The timer polls every 10 ms and gives up after 10 seconds without a dialog.
    auto* timer = new QTimer(&form);
    timer->setInterval(10);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* about = qobject_cast<TFormAbout*>(QApplication::activeModalWidget());
        if (!about) {
            if (clock.elapsed() > 10000) timer->stop();
            return;
        }
        timer->stop();
        inspected = true;
        EXPECT_EQ(about, FormAbout);
        EXPECT_EQ(about->parentWidget(), &form);
        EXPECT_EQ(str(about->windowTitle()), "About Tessarine Test");
        EXPECT_EQ(str(about->LabelAppName->text()), "Tessarine Test");
        EXPECT_EQ(str(about->LabelVersion->text()), "Version 3.0");
        EXPECT_NE(str(about->LabelCopyRight->text()).find(" Holder."), std::string::npos);
        // Enter should close the dialog; reject() is the fallback that still lets trigger() return
        // if the key did not.
        QTest::keyClick(about, Qt::Key_Enter);
        if (about->isVisible()) about->reject();
    });
    timer->start();
    form.About1->trigger();
    EXPECT_TRUE(inspected);
    // Closing the dialog clears the global FormAbout pointer.
    EXPECT_EQ(FormAbout, nullptr);
    // No error was reported through the scripted dialogs during the whole run.
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tess
