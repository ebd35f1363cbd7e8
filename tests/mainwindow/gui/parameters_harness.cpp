// Developer harness, not a test: shows the "Parameters preview" dialog on the page of a
// format for an image file, as Save As would, and saves a picture of the screen (or of the
// dialog without ImageMagick's import). Run it under Xvfb to look at a page after a change.
//
// Usage: gui_parameters_harness IMAGE FORMAT OUTPUT.png   (FORMAT: bmp, png or jpeg)
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <string>

#include "imaging/image_io.h"
#include "imaging/io_params.h"
#include "widgets/parameters_dialog.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: gui_parameters_harness IMAGE FORMAT OUTPUT.png\n");
        return 2;
    }
    const std::string format = argv[2];
    const int code = format == "bmp"   ? tess::FormatCode::Bitmap
                     : format == "png" ? tess::FormatCode::Png
                                       : tess::FormatCode::Jpeg;
    tess::Image image;
    tess::TIOParamsVals params;
    const tess::LoadResult result = tess::loadFromFile(argv[1], image, params);
    if (result != tess::LoadResult::Loaded) {
        std::fprintf(stderr, "%s: %s\n", argv[1], tess::loadResultText(result).c_str());
        return 1;
    }
    tess::ParametersDialog dialog(code, image, params);
    dialog.show();
    QTest::qWait(700);
    const QString output = QString::fromLocal8Bit(argv[3]);
    if (QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), output}) != 0)
        dialog.grab().save(output);
    return 0;
}
