// The installed program and the Debian package: installed into a scratch prefix and
// unpacked into a scratch folder, the programs run from there without the build folder's
// data files; the desktop entry, metainfo, icons, man pages and completion are checked
// with the desktop's own validators and tools. A test that needs a tool skips only when
// the tool is absent (scripts/setup.sh installs them all).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/io_params.h"
#include "imaging/load_result.h"
#include "imaging/png_codec.h"
#include "support/module_builder.h"
#include "support/run_program.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tess {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

// An empty tool path counts as absent without a look at the file system; any other path must
// exist, though it is not checked to be executable.
bool have(const char* tool) {
    return tool[0] != '\0' && fs::exists(tool);
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The files every install holds, relative to the prefix.
const std::vector<std::string>& expectedFiles() {
    // Built once on first use; the lambda appends one hicolor PNG for each of six sizes to the
    // twelve fixed paths, so the list holds eighteen entries, for example
    // "share/icons/hicolor/48x48/apps/tessarine.png" for size 48.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> f = {
            "bin/tessarine",
            "bin/tessarine-cli",
            "share/tessarine/vantrel.dll",
            "share/tessarine/icon.ico",
            "share/applications/tessarine.desktop",
            "share/metainfo/org.example.tessarine.metainfo.xml",
            "share/man/man1/tessarine.1.gz",
            "share/man/man1/tessarine-cli.1.gz",
            "share/bash-completion/completions/tessarine-cli",
            "bin/tessarine-thumbnailer",
            "share/thumbnailers/tessarine.thumbnailer",
            "share/man/man1/tessarine-thumbnailer.1.gz",
        };
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const std::string n = std::to_string(size);
            f.push_back("share/icons/hicolor/" + n + "x" + n + "/apps/tessarine.png");
        }
        return f;
    }();
    return files;
}

// A module with one group icon of two frames and a bitmap, written by our PE writer.
fs::path writeModule(const TempDir& dir) {
    // checkProgramsRun expects the stats command to count this as "Group Icons: 1" and "Bitmaps:
    // 1", so the builder calls here must stay in step with those strings.
    test::ModuleBuilder builder;
    builder.addGroupIcon(
        1, {test::FrameSpec{32, 32, 32, 0xFF2080C0}, test::FrameSpec{16, 16, 24, 0xFF00FF00}});
    builder.addBitmap(1, 8, 8, 24, 0xFF123456);
    return builder.writeTo(dir, "fixture.dll");
}

// The programs of a tree (an install prefix, or an unpacked package's usr folder) run
// from there, with a home of their own.
class ProgramsIn {
  public:
    // QT_QPA_PLATFORM=offscreen lets the desktop program start without a display, and
    // TESS_ERRORS_TO_STDERR is set so that its error messages can be read from the captured
    // stderr.
    explicit ProgramsIn(fs::path root)
        : m_root(std::move(root)),
          m_platformEnv("QT_QPA_PLATFORM", "offscreen"),
          m_errorsEnv("TESS_ERRORS_TO_STDERR", "1") {}

    // The arguments are taken by value, so the caller's vector is left as it was; the tree's own
    // bin/tessarine-cli becomes the first argument.
    RunResult cli(std::vector<std::string> args) const {
        args.insert(args.begin(), (m_root / "bin" / "tessarine-cli").string());
        return test::runProgram(m_out, args);
    }
    // The desktop program for a few seconds: a program that is still running then is
    // ended by `timeout`, whose exit status is then 124.
    RunResult gui(std::vector<std::string> args, const char* seconds = "5") const {
        // The second insert goes before the first, so the command becomes: TESS_TIMEOUT -s TERM
        // seconds root/bin/tessarine args...
        args.insert(args.begin(), (m_root / "bin" / "tessarine").string());
        args.insert(args.begin(), {TESS_TIMEOUT, "-s", "TERM", seconds});
        return test::runProgram(m_out, args);
    }
    const fs::path& root() const { return m_root; }

  private:
    fs::path m_root;
    // Declared before the output folder and the environment settings, so each run gets a home of
    // its own rather than the user's settings.
    test::ScratchHome m_home;
    TempDir m_out;
    test::ScopedEnv m_platformEnv;
    test::ScopedEnv m_errorsEnv;
};

// What the CLI and the window show from a tree, checked the same way for the install and
// for the unpacked package.
void checkProgramsRun(const ProgramsIn& programs) {
    TempDir modules;
    const fs::path module = writeModule(modules);

    // The module is written fresh for each tree, so the counts come from this build's reader and
    // not from any earlier file.
    const RunResult stats = programs.cli({"stats", module.string()});
    EXPECT_EQ(stats.status, 0) << stats.err;
    EXPECT_TRUE(contains(stats.out, "Group Icons: 1")) << stats.out;
    EXPECT_TRUE(contains(stats.out, "Bitmaps: 1")) << stats.out;
    const RunResult version = programs.cli({"--version"});
    // Compared whole, trailing newline included, so any extra output fails the test.
    EXPECT_EQ(version.out, "tessarine-cli " TESS_VERSION "\n");

    // --help needs no display and no data files.
    const RunResult help = programs.gui({"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_TRUE(contains(help.out, "usage: tessarine [FILE]")) << help.out;

    // Without the timeout tool the window checks are left out and the function returns with the
    // CLI checks passed; the test is not marked as skipped.
    if (!have(TESS_TIMEOUT)) return;
    // The window starts (no build folder: the data files come from share/tessarine) and
    // still runs; a missing argument is reported from the running window.
    const std::string missing = (modules.path() / "missing.dll").string();
    const RunResult start = programs.gui({missing});
    // Status 124 means the timeout ended the program, so a missing file must not make the window
    // quit; its message must still reach stderr.
    EXPECT_EQ(start.status, 124) << start.err;
    EXPECT_TRUE(
        contains(start.err, "Cannot open file \"" + missing + "\". No such file or directory"))
        << start.err;
    const RunResult withModule = programs.gui({module.string()});
    EXPECT_EQ(withModule.status, 124) << withModule.err;
    // Any "Cannot" message, such as one about a missing data file, fails the run with a module
    // that exists.
    EXPECT_FALSE(contains(withModule.err, "Cannot")) << withModule.err;
}

// ---------------------------------------------------------------------------------------
// cmake --install into a scratch prefix

class InstalledTree : public ::testing::Test {
  protected:
    // The install runs once for the whole suite, and its result is kept so that each test can
    // report it.
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<TempDir>();
        TempDir out;
        s_install = test::runProgram(out, {TESS_CMAKE_COMMAND, "--install", TESS_BUILD_DIR,
                                           "--prefix", s_prefix->path().string()});
    }
    static void TearDownTestSuite() { s_prefix.reset(); }
    // Checked in every test rather than once, so a failed install fails each test with the
    // install's output instead of letting them read an empty prefix.
    void SetUp() override { ASSERT_EQ(s_install.status, 0) << s_install.out << s_install.err; }

    static fs::path at(const std::string& relative) { return s_prefix->path() / relative; }

    static std::unique_ptr<TempDir> s_prefix;
    static RunResult s_install;
};
// Static members of the fixture need these out-of-class definitions.
std::unique_ptr<TempDir> InstalledTree::s_prefix;
RunResult InstalledTree::s_install;

TEST_F(InstalledTree, EveryFileIsInItsPlace) {
    const std::set<std::string> files = test::filesBelow(s_prefix->path());
    // Only presence is checked: an extra installed file does not fail the test.
    for (const std::string& f : expectedFiles()) EXPECT_TRUE(files.count(f)) << f;
    // The data files are installed, not left beside the binaries.
    EXPECT_FALSE(fs::exists(at("bin/vantrel.dll")));
    EXPECT_FALSE(fs::exists(at("bin/icon.ico")));
    for (const char* program : {"bin/tessarine", "bin/tessarine-cli"}) {
        const fs::perms p = fs::status(at(program)).permissions();
        // The others-execute bit is required, so the programs can be run by any user and not just
        // the one who installed them.
        EXPECT_NE(p & fs::perms::others_exec, fs::perms::none) << program;
    }
}

TEST_F(InstalledTree, ProgramsRunFromThePrefix) {
    checkProgramsRun(ProgramsIn(s_prefix->path()));
}

TEST_F(InstalledTree, MissingDataFileIsNamedAtItsInstalledPlace) {
    // A copy of the tree without vantrel.dll: the message names where it belongs.
    TempDir copy;
    // The shared prefix is copied rather than changed, so the other tests still see a complete
    // install.
    fs::copy(s_prefix->path(), copy.path(), fs::copy_options::recursive);
    fs::remove(copy.file("share/tessarine/vantrel.dll"));
    const ProgramsIn programs(copy.path());
    const RunResult run = programs.gui({});
    // Status 1, not 124: the program ends on its own before the timeout when a data file is
    // missing.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(
        contains(run.err, "Cannot open file \"" + copy.str("share/tessarine/vantrel.dll") + "\". "))
        << run.err;
}

TEST_F(InstalledTree, DesktopEntryAndMetainfoValidate) {
    if (!have(TESS_DESKTOP_FILE_VALIDATE)) GTEST_SKIP() << "desktop-file-validate not found";
    if (!have(TESS_APPSTREAMCLI)) GTEST_SKIP() << "appstreamcli not found";
    TempDir out;
    const RunResult desktop = test::runProgram(
        out, {TESS_DESKTOP_FILE_VALIDATE, at("share/applications/tessarine.desktop").string()});
    EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
    // desktop-file-validate must print nothing at all, warnings and hints included, not merely
    // exit with 0.
    EXPECT_EQ(desktop.out + desktop.err, "");  // not even a hint
    const RunResult metainfo =
        test::runProgram(out, {TESS_APPSTREAMCLI, "validate", "--no-net", "--pedantic",
                               at("share/metainfo/org.example.tessarine.metainfo.xml").string()});
    EXPECT_EQ(metainfo.status, 0) << metainfo.out << metainfo.err;
    // Under --pedantic, appstreamcli lines marked "I:" or "P:" are also rejected; --no-net keeps
    // the validation offline.
    EXPECT_FALSE(contains(metainfo.out, "I:") || contains(metainfo.out, "P:")) << metainfo.out;

    // The entry starts the installed program with the file and offers it for PE modules.
    const auto bytes = test::readFile(at("share/applications/tessarine.desktop"));
    const std::string entry(bytes.begin(), bytes.end());
    // Each key is matched with its trailing newline, so a longer value such as "Exec=tessarine %f
    // %u" fails.
    for (const char* line : {"Exec=tessarine %f\n", "Icon=tessarine\n", "Type=Application\n"})
        EXPECT_TRUE(contains(entry, line)) << line;
    // The trailing semicolons keep a MIME type from matching only as the start of a longer one.
    for (const char* type : {"application/x-ms-dos-executable;", "application/x-msdownload;",
                             "application/vnd.microsoft.portable-executable;"})
        EXPECT_TRUE(contains(entry, type)) << type;
}

TEST_F(InstalledTree, EveryHicolorIconDecodesAtItsSize) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const std::string n = std::to_string(size);
        const auto bytes =
            test::readFile(at("share/icons/hicolor/" + n + "x" + n + "/apps/tessarine.png"));
        Image image;
        TIOParamsVals params;
        ASSERT_EQ(decodePng(bytes, image, params), LoadResult::Loaded);
        EXPECT_EQ(image.width(), size);
        EXPECT_EQ(image.height(), size);
        // Four samples per pixel means the PNG stores RGBA, which the alpha checks below need.
        EXPECT_EQ(params.samplesPerPixel, 4);
        ASSERT_TRUE(image.hasAlpha());
        // The tile: transparent corners, an opaque middle.
        EXPECT_EQ(image.alpha(0, 0), 0);
        // For size 16 the middle pixel is (8, 8); the corner (0, 0) must be fully transparent.
        EXPECT_EQ(image.alpha(size / 2, size / 2), 255);
    }
}

TEST_F(InstalledTree, ManPagesRenderWithEveryCommand) {
    if (!have(TESS_MAN)) GTEST_SKIP() << "man not found";
    TempDir out;
    // A fixed page width keeps man's formatting the same from one terminal to the next.
    test::ScopedEnv width("MANWIDTH", "100");
    const RunResult cli = test::runProgram(
        out, {TESS_MAN, "--warnings", "-l", at("share/man/man1/tessarine-cli.1.gz").string()});
    EXPECT_EQ(cli.status, 0) << cli.err;
    // With --warnings groff's complaints go to stderr, so an empty stderr means the page source is
    // clean; -l reads the given file instead of searching the manual path.
    EXPECT_EQ(cli.err, "");  // groff found nothing to warn about
    // Each part is matched as a substring anywhere in the rendered page, so a command listed only
    // in an example still passes.
    for (const char* part : {"NAME",        "SYNOPSIS",   "COMMANDS",         "EXIT STATUS",
                             "stats",       "tree",       "frames",           "convert",
                             "save-all",    "save-icons", "save-group-icons", "save-group-icon",
                             "--json",      "--opened",   "--frame",          "--root",
                             "--recursive", "--jobs",     "--list",           "--quiet",
                             "--version"})
        EXPECT_TRUE(contains(cli.out, part)) << part;
    const RunResult gui = test::runProgram(
        out, {TESS_MAN, "--warnings", "-l", at("share/man/man1/tessarine.1.gz").string()});
    EXPECT_EQ(gui.status, 0) << gui.err;
    EXPECT_EQ(gui.err, "");
    for (const char* part : {"NAME", "SYNOPSIS", "EXIT STATUS", "usage: tessarine [FILE]", "--help",
                             "--version", "TESS_ERRORS_TO_STDERR"})
        EXPECT_TRUE(contains(gui.out, part)) << part;
    const RunResult thumbnailer = test::runProgram(
        out, {TESS_MAN, "--warnings", "-l", at("share/man/man1/tessarine-thumbnailer.1.gz").string()});
    EXPECT_EQ(thumbnailer.status, 0) << thumbnailer.err;
    EXPECT_EQ(thumbnailer.err, "");
    for (const char* part : {"NAME", "SYNOPSIS", "EXIT STATUS", "--help", "--version"})
        EXPECT_TRUE(contains(thumbnailer.out, part)) << part;
}

// Completion as bash-completion loads it: the candidates for the word being typed.
TEST_F(InstalledTree, BashCompletionOffersCommandsOptionsAndModules) {
    if (!have(TESS_BASH_COMPLETION)) GTEST_SKIP() << "bash-completion not found";
    TempDir files;
    // Two modules, one with an upper-case extension, one file that is not a module and one folder,
    // so the expectations can tell the filters apart.
    for (const char* name : {"a.dll", "b.EXE", "notes.txt"}) test::writeFile(files.file(name), "x");
    fs::create_directory(files.file("sub"));
    auto complete = [&](const std::string& line) {
        // The script imitates bash's completion call: COMP_WORDS split from the line and, after a
        // trailing space, an empty word appended, so for "tessarine-cli stats " the words are
        // (tessarine-cli stats '') and COMP_CWORD is 2; the replies are sorted and joined with
        // spaces, which leaves a trailing space.
        const std::string script = "source " + std::string(TESS_BASH_COMPLETION) +
                                   "\n"
                                   "source " +
                                   at("share/bash-completion/completions/tessarine-cli").string() +
                                   "\n"
                                   "cd " +
                                   files.path().string() +
                                   "\n"
                                   "COMP_LINE='" +
                                   line +
                                   "'; COMP_POINT=${#COMP_LINE}\n"
                                   "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
                                   "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                   "_tessarine_cli tessarine-cli\n"
                                   "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '\n";
        TempDir out;
        const RunResult r = test::runProgram(out, {"/bin/bash", "-c", script});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    // Every reply has a trailing space from the tr that joins the sorted lines.
    EXPECT_EQ(complete("tessarine-cli save-"),
              "save-all save-group-icon save-group-icons save-icons ");
    EXPECT_EQ(complete("tessarine-cli st"), "stats ");
    EXPECT_EQ(complete("tessarine-cli save-all --r"), "--recursive --root ");
    EXPECT_EQ(complete("tessarine-cli stats --"), "--help --json ");
    // Modules and folders, not other files.
    EXPECT_EQ(complete("tessarine-cli stats "), "a.dll b.EXE sub ");
    // After --root only folders are offered, so neither module appears.
    EXPECT_EQ(complete("tessarine-cli save-all --root "), "sub ");
}

// ---------------------------------------------------------------------------------------
// cpack -G DEB, then dpkg-deb

class DebianPackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without dpkg-deb no package is built; SetUp then skips each test.
        if (!have(TESS_DPKG_DEB)) return;
        s_out = std::make_unique<TempDir>();
        TempDir log;
        s_cpack = test::runProgram(log, {TESS_CPACK_COMMAND, "-G", "DEB", "--config",
                                         std::string(TESS_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                                         s_out->path().string()});
        // Any .deb in the output folder is taken; if there are several, the last one the iteration
        // yields wins, and none leaves s_deb empty for SetUp to catch.
        for (const auto& entry : fs::directory_iterator(s_out->path()))
            if (entry.path().extension() == ".deb") s_deb = entry.path();
    }
    static void TearDownTestSuite() { s_out.reset(); }
    void SetUp() override {
        if (!have(TESS_DPKG_DEB)) GTEST_SKIP() << "dpkg-deb not found";
        ASSERT_EQ(s_cpack.status, 0) << s_cpack.out << s_cpack.err;
        ASSERT_FALSE(s_deb.empty()) << s_cpack.out;
    }
    // Runs the configured dpkg-deb with the given arguments, logging into this test's own folder.
    RunResult dpkgDeb(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{TESS_DPKG_DEB};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::runProgram(m_log, argv);
    }

    TempDir m_log;
    static std::unique_ptr<TempDir> s_out;
    static RunResult s_cpack;
    static fs::path s_deb;
};
std::unique_ptr<TempDir> DebianPackage::s_out;
RunResult DebianPackage::s_cpack;
fs::path DebianPackage::s_deb;

TEST_F(DebianPackage, HoldsEveryInstalledFileBelowUsr) {
    // The version and the amd64 architecture are part of the expected file name.
    EXPECT_EQ(s_deb.filename().string(), "tessarine_" TESS_VERSION "_amd64.deb");
    const RunResult list = dpkgDeb({"-c", s_deb.string()});
    ASSERT_EQ(list.status, 0) << list.err;
    for (const std::string& f : expectedFiles())
        EXPECT_TRUE(contains(list.out, " ./usr/" + f + "\n")) << f;
    // No path under /tmp may appear in the listing, so no scratch folder from the build ends up in
    // the package.
    EXPECT_FALSE(contains(list.out, "/tmp/")) << list.out;
}

TEST_F(DebianPackage, DependsOnTheLibrariesItLinksAndQtsPlatformPlugins) {
    // -f prints only the named control fields, one "Name: value" line each.
    const RunResult control = dpkgDeb({"-f", s_deb.string(), "Package", "Depends", "Section"});
    ASSERT_EQ(control.status, 0) << control.err;
    EXPECT_TRUE(contains(control.out, "Package: tessarine\n")) << control.out;
    EXPECT_TRUE(contains(control.out, "Section: graphics\n")) << control.out;
    // Found by dpkg-shlibdeps from the binaries, and the plugins Qt loads at run time.
    for (const char* package : {"libc6", "libstdc++6", "libpng16-16", "libjpeg62-turbo",
                                "libqt6widgets6", "libqt6gui6", "libqt6core6", "qt6-qpa-plugins"})
        EXPECT_TRUE(contains(control.out, package)) << package << "\n" << control.out;
}

TEST_F(DebianPackage, UnpackedProgramsRun) {
    TempDir unpacked;
    const RunResult x = dpkgDeb({"-x", s_deb.string(), unpacked.path().string()});
    ASSERT_EQ(x.status, 0) << x.err;
    // The unpacked usr folder takes the place of the install prefix, so the package's programs get
    // the same checks as the installed ones.
    checkProgramsRun(ProgramsIn(unpacked.path() / "usr"));
}

}  // namespace
}  // namespace tess
