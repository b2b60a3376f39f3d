// Colours, fonts, canvases and images: the host's BGR colours and system
// colours, font heights and families, pixel-exact shapes with exclusive
// right and bottom edges, and bitmaps through BMP and PNG files.
#include "host/gui/GraphicsImages.h"
#include "host/rtl/ComponentFiler.h"
#include "host/rtl/Stream.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPalette>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Colors, HostValuesAndTexts)
{
    RegisterGraphicsIdents();
    struct Case {
        TColor color;
        QColor rgb;
        const char* text;
    };
    // The text column is ColorToString's output: a named colour gives its identifier, and any
    // other colour gives $ followed by eight hex digits.
    const std::vector<Case> cases = {
        {clRed, QColor(255, 0, 0), "clRed"},
        {clBlue, QColor(0, 0, 255), "clBlue"},
        {clLime, QColor(0, 255, 0), "clLime"},
        {clSilver, QColor(192, 192, 192), "clSilver"},
        {RGB(1, 2, 3), QColor(1, 2, 3), "$00030201"},
        {clWhite, QColor(255, 255, 255), "clWhite"},
    };
    // TColor keeps red in the low byte, so clRed is 255, and RGB(1, 2, 3) prints as $00030201 with
    // blue in the high byte.
    EXPECT_EQ(clRed, 255);
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToQColor(c.color), c.rgb) << c.text;
        EXPECT_EQ(QColorToColor(c.rgb), c.color) << c.text;
        EXPECT_EQ(ColorToString(c.color), QString::fromLatin1(c.text));
        TColor back = 0;
        ASSERT_TRUE(IdentToColor(QString::fromLatin1(c.text), back)) << c.text;
        EXPECT_EQ(back, c.color) << c.text;
    }
    TColor parsed = 0;
    // The lookup ignores case and accepts aliases, so clltgray resolves to clSilver.
    EXPECT_TRUE(IdentToColor(QStringLiteral("clltgray"), parsed)) << "aliases, without regard to case";
    EXPECT_EQ(parsed, clSilver);
    // A plain decimal number is accepted as a colour value: 255 is clRed.
    EXPECT_TRUE(IdentToColor(QStringLiteral("255"), parsed));
    EXPECT_EQ(parsed, clRed);
    EXPECT_FALSE(IdentToColor(QStringLiteral("clNoSuchColour"), parsed));
    // Nine hex digits exceed 32 bits, so the text is refused.
    EXPECT_FALSE(IdentToColor(QStringLiteral("$1FFFFFFFF"), parsed)) << "more than 32 bits";
}

TEST(Colors, SystemColoursFollowThePalette)
{
    const QPalette palette = QApplication::palette();
    // System colours convert to the palette's colour for the matching role; clGrayText uses the
    // disabled text colour.
    EXPECT_EQ(ColorToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(ColorToQColor(clWindow), palette.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(ColorToQColor(clWindowText), palette.color(QPalette::Active, QPalette::Text));
    EXPECT_EQ(ColorToQColor(clHighlight), palette.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(ColorToQColor(clGrayText), palette.color(QPalette::Disabled, QPalette::Text));
    EXPECT_EQ(ColorToString(clBtnFace), u"clBtnFace");
}

TEST(Fonts, HeightSizeAndFamilies)
{
    struct Case {
        int size;
        int height;
    };
    // Height is the negative pixel size, and the table matches -round(size * 96 / 72): size 8
    // gives 10.67, so -11, and size 14 gives 18.67, so -19.
    for (const Case& c : std::vector<Case>{{8, -11}, {9, -12}, {10, -13}, {12, -16}, {14, -19}, {72, -96}}) {
        TFont font;
        font.SetSize(c.size);
        EXPECT_EQ(font.Height(), c.height) << c.size;
        EXPECT_EQ(font.Size(), c.size) << c.size;
        EXPECT_EQ(font.ToQFont().pixelSize(), -c.height);
    }
    TFont font;
    // A default font is Tahoma at size 8, which is height -11.
    EXPECT_EQ(font.Name(), u"Tahoma");
    EXPECT_EQ(font.Height(), -11);
    // Families missing from the system map to DejaVu Sans, while an installed family such as
    // DejaVu Serif is kept.
    EXPECT_EQ(MapFontFamily(QStringLiteral("Tahoma")), u"DejaVu Sans");
    EXPECT_EQ(MapFontFamily(QStringLiteral("MS Sans Serif")), u"DejaVu Sans");
    EXPECT_EQ(QFontInfo(font.ToQFont()).family(), u"DejaVu Sans") << "the mapped family is installed";
    EXPECT_EQ(MapFontFamily(QStringLiteral("DejaVu Serif")), u"DejaVu Serif") << "installed families stay";

    int changes = 0;
    font.OnChange = [&](TObject*) { ++changes; };
    font.SetStyle(TFontStyles{fsBold, fsItalic});
    font.SetColor(clRed);
    font.SetColor(clRed);
    // SetStyle and the first SetColor each raise OnChange; the repeated SetColor with the same
    // value does not, giving a count of 2.
    EXPECT_EQ(changes, 2) << "an unchanged value is no change";
    EXPECT_TRUE(font.ToQFont().bold());
    EXPECT_TRUE(font.ToQFont().italic());
    TFont copy;
    // Assign copies the font's properties, so the copy compares equal with Equals.
    copy.Assign(&font);
    EXPECT_TRUE(copy.Equals(font));
}

// A white bitmap of the given size with a canvas drawn on by each case.
struct BitmapFixture : ::testing::Test {
    TBitmap bitmap;
    void SetUp() override { bitmap.SetSize(20, 20); }
    TCanvas* Canvas() { return bitmap.Canvas(); }
    // The pixels of one colour, as "x,y" texts.
    int Count(TColor color)
    {
        int count = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                count += Canvas()->Pixels(x, y) == color;
        return count;
    }
};

TEST_F(BitmapFixture, ShapesExcludeTheirRightAndBottomEdges)
{
    EXPECT_EQ(Count(clWhite), 400) << "a new bitmap is white";
    Canvas()->Brush()->SetColor(clRed);
    // Rect(2, 3, 6, 8) covers columns 2..5 and rows 3..7, 4 x 5 = 20 pixels; (6, 7) and (5, 8) lie
    // on the excluded edges.
    Canvas()->FillRect(Rect(2, 3, 6, 8));
    EXPECT_EQ(Count(clRed), 4 * 5);
    EXPECT_EQ(Canvas()->Pixels(2, 3), clRed);
    EXPECT_EQ(Canvas()->Pixels(5, 7), clRed);
    EXPECT_EQ(Canvas()->Pixels(6, 7), clWhite);
    EXPECT_EQ(Canvas()->Pixels(5, 8), clWhite);

    // An outline with a clear brush: the frame of a 6x5 rectangle.
    Canvas()->Pen()->SetColor(clBlue);
    Canvas()->Brush()->SetStyle(bsClear);
    // Rectangle(10, 10, 16, 15) frames columns 10..15 and rows 10..14: a top and a bottom row of 6
    // pixels each plus two sides of 3 inner rows each, 18 pixels in all, with the inside left
    // white by the clear brush.
    Canvas()->Rectangle(10, 10, 16, 15);
    EXPECT_EQ(Count(clBlue), 2 * 6 + 2 * 3);
    EXPECT_EQ(Canvas()->Pixels(15, 14), clBlue);
    EXPECT_EQ(Canvas()->Pixels(16, 14), clWhite);
    EXPECT_EQ(Canvas()->Pixels(12, 12), clWhite);

    // A line leaves out its last point.
    Canvas()->Pen()->SetColor(clGreen);
    Canvas()->MoveTo(0, 19);
    Canvas()->LineTo(5, 19);
    // LineTo(5, 19) from x = 0 paints x = 0..4, which is 5 pixels, and moves PenPos to the end
    // point.
    EXPECT_EQ(Count(clGreen), 5);
    EXPECT_EQ(Canvas()->PenPos(), QPoint(5, 19));
    EXPECT_EQ(Canvas()->Pixels(5, 19), clWhite);
    // A pixel outside the image reads as clNone.
    EXPECT_EQ(Canvas()->Pixels(-1, 0), clNone) << "outside the image";
}

TEST_F(BitmapFixture, TextDrawAndCopy)
{
    const QFontMetrics metrics(Canvas()->Font()->ToQFont());
    EXPECT_EQ(Canvas()->TextWidth(QStringLiteral("Hello")), metrics.horizontalAdvance(QStringLiteral("Hello")));
    EXPECT_EQ(Canvas()->TextHeight(QStringLiteral("Hello")), metrics.height());
    EXPECT_GT(Canvas()->TextWidth(QStringLiteral("WWW")), Canvas()->TextWidth(QStringLiteral("iii")));
    Canvas()->Brush()->SetColor(clYellow);
    Canvas()->Font()->SetColor(clBlack);
    Canvas()->TextOut(0, 0, QStringLiteral("W"));
    EXPECT_GT(Count(clYellow), 0) << "the brush paints the text's background";
    // TextOut starts at x = 0 and moves the pen to the end of the text, so PenPos.x equals
    // TextWidth("W").
    EXPECT_EQ(Canvas()->PenPos().x(), Canvas()->TextWidth(QStringLiteral("W")));

    TBitmap small;
    small.SetSize(2, 2);
    small.Canvas()->SetPixels(0, 0, clRed);
    // Only (0, 0) of small is red, so drawing at (10, 10) turns (10, 10) red and leaves (11, 11)
    // white.
    Canvas()->Draw(10, 10, &small);
    EXPECT_EQ(Canvas()->Pixels(10, 10), clRed);
    EXPECT_EQ(Canvas()->Pixels(11, 11), clWhite);
    Canvas()->StretchDraw(Rect(0, 12, 8, 20), &small);
    // StretchDraw scales the 2x2 bitmap to the 8x8 rectangle by a factor of 4, so the red pixel
    // covers 16 pixels; with the red pixel at (10, 10) the total is 17.
    EXPECT_EQ(Count(clRed), 1 + 16) << "the red pixel grows to a 4x4 square";

    TBitmap target;
    target.SetSize(4, 4);
    // Copies the 2x2 block at (10, 10), whose top-left pixel is red, to (0, 0) of target.
    target.Canvas()->CopyRect(Rect(0, 0, 2, 2), Canvas(), Rect(10, 10, 12, 12));
    EXPECT_EQ(target.Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(target.Canvas()->Pixels(1, 1), clWhite);

    small.SetTransparent(true);
    small.SetTransparentColor(clWhite);
    // With white transparent, only the red pixel of small is drawn, so (1, 1) keeps the yellow
    // background that TextOut painted.
    Canvas()->Draw(0, 0, &small);
    EXPECT_EQ(Canvas()->Pixels(1, 1), clYellow) << "transparent pixels leave what was there";
}

TEST_F(BitmapFixture, FilesAndStreams)
{
    Canvas()->SetPixels(3, 4, clRed);
    QTemporaryDir dir;
    // In each format the saved bitmap must keep its size and the single red pixel at (3, 4).
    for (const char* name : {"image.bmp", "image.png"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        bitmap.SaveToFile(file);
        TBitmap loaded;
        loaded.LoadFromFile(file);
        EXPECT_EQ(loaded.Width(), 20) << name;
        EXPECT_EQ(loaded.Canvas()->Pixels(3, 4), clRed) << name;
        EXPECT_EQ(loaded.Canvas()->Pixels(4, 4), clWhite) << name;
        TPicture picture;
        picture.LoadFromFile(file);
        EXPECT_TRUE(dynamic_cast<TBitmap*>(picture.Graphic())) << name;
    }
    TBitmap missing;
    EXPECT_THROW(missing.LoadFromFile(dir.filePath(QStringLiteral("none.bmp"))), EFOpenError);
    TMemoryStream garbage;
    garbage.WriteBytes("not an image at all");
    garbage.SetPosition(0);
    // Unreadable data throws EInvalidGraphic and leaves the bitmap empty.
    EXPECT_THROW(missing.LoadFromStream(garbage), EInvalidGraphic);
    EXPECT_TRUE(missing.Empty());
    TPicture picture;
    // The file does not exist, yet the error is EInvalidGraphic and not EFOpenError, so the
    // unknown extension is refused before any open.
    EXPECT_THROW(picture.LoadFromFile(dir.filePath(QStringLiteral("x.xyz"))), EInvalidGraphic);

    // The streamed data: a length and the image; a length past the end is refused.
    TMemoryStream data;
    bitmap.WriteData(data);
    data.SetPosition(0);
    TBitmap copy;
    copy.ReadData(data);
    EXPECT_EQ(copy.Canvas()->Pixels(3, 4), clRed);
    QByteArray bytes = data.Bytes();
    // Byte 3 is changed so that the stored length runs past the end of the data; ReadData throws
    // EInvalidGraphic instead of reading beyond it.
    bytes[3] = char(0x7F);
    TMemoryStream bad;
    bad.WriteBytes(bytes);
    bad.SetPosition(0);
    EXPECT_THROW(copy.ReadData(bad), EInvalidGraphic);
}

TEST_F(BitmapFixture, ResizingKeepsThePixelsThatFit)
{
    Canvas()->SetPixels(1, 1, clRed);
    Canvas()->SetPixels(15, 15, clBlue);
    // Shrinking the width to 10 drops the blue pixel at (15, 15); (1, 1) still fits and stays red,
    // and the new rows from 20 to 29 are white.
    bitmap.SetSize(10, 30);
    EXPECT_EQ(bitmap.Width(), 10);
    EXPECT_EQ(bitmap.Height(), 30);
    EXPECT_EQ(Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(Count(clBlue), 0);
    EXPECT_EQ(Canvas()->Pixels(5, 25), clWhite);
    // A zero dimension makes the bitmap empty, whatever the other dimension is.
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetSize(3, 3);
    // 1 << 20 by 1 << 20 is 2^40 pixels; SetSize throws before allocating, and the 3x3 size stays.
    EXPECT_THROW(bitmap.SetSize(1 << 20, 1 << 20), EInvalidGraphicOperation) << "refused, not allocated";
    EXPECT_EQ(bitmap.Width(), 3) << "a refused size leaves the bitmap as it was";
}

} // namespace
} // namespace velmora
