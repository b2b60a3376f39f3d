// The editor control's mouse, gutter, painting and styling on the real
// widget (offscreen).
#include "EditorTestSupport.h"

#include "editor/KelMemo.h"
#include "editor/KelmBS.h"
#include "editor/KelmPS.h"
#include "host/gui/Form.h"
#include "host/rtl/tests/QStringPrint.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// A shown 600×400 form with a 580×300 memo child. Mouse events go to the memo's client-origin
// widget.
class MemoView : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 600, 400);
        memo = new TKelMemo(form.get());
        memo->SetParent(form.get());
        memo->SetBounds(0, 0, 580, 300);
        form->Show();
    }
    QWidget* View() const { return memo->ClientOriginWidget(); }
    // This maps a text column and visible row to a pixel. x is past the gutter plus col character
    // widths, plus 1 to land inside the cell. y is the middle of the row. With a 45-pixel gutter,
    // col 3 gives x = 45 + 3·CharWidth + 1.
    QPoint CellPoint(int col, int visibleRow) const
    {
        return QPoint(memo->GutterPixels() + col * memo->CharWidth() + 1,
                      visibleRow * memo->LineHeight() + memo->LineHeight() / 2);
    }
    std::unique_ptr<TForm> form;
    TKelMemo* memo = nullptr;
};

TEST_F(MemoView, ClickShiftClickDragAndDoubleClick)
{
    memo->Model().LoadLines({"alpha beta", "gamma delta"});
    QTest::mouseClick(View(), Qt::LeftButton, {}, CellPoint(3, 0));
    EXPECT_EQ(memo->Model().Caret(), (TMemoPos{3, 0}));
    // Shift-click extends the selection from the caret at {3,0} to {2,1}, so it covers "ha beta",
    // a line break and "ga".
    QTest::mouseClick(View(), Qt::LeftButton, Qt::ShiftModifier, CellPoint(2, 1));
    EXPECT_EQ(memo->SelectedText(), "ha beta\nga");
    QTest::mousePress(View(), Qt::LeftButton, {}, CellPoint(0, 1));
    // The drag is sent as a plain move event that states the held left button, so the memo treats
    // it as dragging from the press point.
    QMouseEvent move(QEvent::MouseMove, CellPoint(5, 1), View()->mapToGlobal(CellPoint(5, 1)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &move);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, CellPoint(5, 1));
    EXPECT_EQ(memo->SelectedText(), "gamma");
    // A double click at column 8 of "gamma delta" selects the whole word under it.
    QTest::mouseDClick(View(), Qt::LeftButton, {}, CellPoint(8, 1));
    EXPECT_EQ(memo->SelectedText(), "delta");
}

TEST_F(MemoView, WheelScrollsThreeRows)
{
    memo->Model().LoadLines(test::GeneratePascalUnit(200));
    // An angle delta of -120 is one wheel notch toward the end of the text. One notch is expected
    // to move the top row from 0 to 3.
    QWheelEvent wheel(QPointF(100, 100), View()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &wheel);
    EXPECT_EQ(memo->TopRow(), 3);
}

TEST_F(MemoView, GutterClickReportsTheLineUnderTheMouse)
{
    memo->Model().LoadLines(test::GeneratePascalUnit(300));
    memo->SetTopRow(100);
    std::vector<int> clicked;
    memo->OnGutterClick = [&](TObject*, int line) { clicked.push_back(line); };
    // x=5 lies in the gutter, and y lies in visible row 3. With the top row at 100, the reported
    // line is 103.
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(5, 3 * memo->LineHeight() + 2));
    EXPECT_EQ(clicked, std::vector<int>{103});
    memo->Model().LoadLines({"a", "b"});
    memo->SetTopRow(0);
    // With only two lines, visible row 5 is below the text, so no click is reported and the list
    // still holds only 103.
    QTest::mouseClick(View(), Qt::LeftButton, {}, QPoint(5, 5 * memo->LineHeight() + 2));
    EXPECT_EQ(clicked, std::vector<int>{103});
}

TEST_F(MemoView, GutterWidensPastDigitCount)
{
    memo->Model().LoadLines({"a"});
    const int narrow = memo->GutterPixels();
    // One line gives a 45-pixel gutter. 100000 lines need more digits, so the gutter grows.
    EXPECT_EQ(narrow, 45);
    memo->Model().LoadLines(test::GeneratePascalUnit(100000));
    EXPECT_GT(memo->GutterPixels(), narrow);
}

// Styler property tables: the values each styler publishes.
TEST(Stylers, PascalAndBasicValues)
{
    // Colours are compared as the integer TColor values the stylers publish. The comment, keyword
    // and symbol values reappear as constants in the tokenizer tests.
    TKelPascalMemoStyler pascal(nullptr);
    EXPECT_EQ(pascal.Version(), "2.0");
    EXPECT_EQ(pascal.StylerName, "Pascal");
    EXPECT_EQ(pascal.Extensions, "pas;dpr;dpk;inc");
    EXPECT_EQ(pascal.Filter, "Pascal Files (*.pas,*.dpr,*.dpk,*.inc)|*.pas;*.dpr;*.dpk;*.inc");
    EXPECT_EQ(pascal.HexIdentifier, "$");
    EXPECT_EQ(pascal.CommentStyle()->TextColor(), 8388608);
    EXPECT_TRUE(pascal.CommentStyle()->Style().Contains(fsItalic));
    EXPECT_EQ(pascal.NumberStyle()->TextColor(), 16711935);
    ASSERT_EQ(pascal.AllStyles()->Count(), 4);
    EXPECT_EQ(pascal.AllStyles()->Items(0)->KeyWords()->Count(), 52);
    EXPECT_EQ(pascal.AllStyles()->Items(0)->Font()->Color(), 32768);
    EXPECT_EQ(pascal.AllStyles()->Items(3)->Symbols(), QStringLiteral(" ,;:.(){}[]=-*/^%<>#\r\n"));
    EXPECT_EQ(pascal.AllStyles()->Items(3)->Font()->Color(), 255);
    ASSERT_EQ(pascal.RegionDefinitions()->Count(), 8);
    EXPECT_EQ(pascal.RegionDefinitions()->Items(7)->RegionEnd, "{$endregion");
    EXPECT_EQ(pascal.HintParameter()->Parameters()->Count(), 2);

    TKelBasicMemoStyler basic(nullptr);
    EXPECT_EQ(basic.Version(), "1.0");
    EXPECT_EQ(basic.StylerName, "MS Visual Basic");
    EXPECT_EQ(basic.LineComment, "'");
    EXPECT_EQ(basic.HexIdentifier, "0x");
    EXPECT_EQ(basic.Filter, "Visual Basic Files (*.bas)|*.bas");
    ASSERT_EQ(basic.AllStyles()->Count(), 4);
    EXPECT_EQ(basic.AllStyles()->Items(0)->KeyWords()->Count(), 101);
    // The Basic styler's keyword style is not bold, which the Basic tokenizer test relies on for
    // "Print".
    EXPECT_FALSE(basic.AllStyles()->Items(0)->Font()->Style().Contains(fsBold));
    EXPECT_EQ(basic.AllStyles()->Items(3)->Font()->Color(), 8421376);
    EXPECT_EQ(basic.RegionDefinitions()->Count(), 0);
}

// One token run as shown: colour, bold, italic and its text. operator== and PrintTo let EXPECT_EQ
// compare vectors of these and print them on failure.
struct RunRow {
    TColor color;
    bool bold, italic;
    QString text;
};

std::vector<RunRow> Runs(const TStylerRules& rules, const QStringList& lines, int row)
{
    TTokenState state;
    std::vector<TTokenRun> runs;
    for (int i = 0; i < row; ++i)
        state = TokenizeLine(rules, lines[i], state, nullptr);
    TokenizeLine(rules, lines[row], state, &runs);
    std::vector<RunRow> result;
    for (const TTokenRun& run : runs) {
        const TRunStyle& style = rules.styles[size_t(run.style)];
        if (lines[row].mid(run.start, run.length).trimmed().isEmpty())
            continue; // blanks as symbols say nothing
        // fontStyle bit value 1 is read as bold and bit value 2 as italic.
        result.push_back({style.textColor, bool(style.fontStyle & 1), bool(style.fontStyle & 2),
                          lines[row].mid(run.start, run.length)});
    }
    return result;
}

bool operator==(const RunRow& a, const RunRow& b)
{
    return a.color == b.color && a.bold == b.bold && a.italic == b.italic && a.text == b.text;
}

void PrintTo(const RunRow& r, std::ostream* out)
{
    *out << "{" << r.color << (r.bold ? " bold" : "") << (r.italic ? " italic" : "") << " \""
         << r.text.toStdString() << "\"}";
}

constexpr TColor kKeyword = 32768, kString = 16711680, kSymbol = 255, kComment = 8388608, kNumber = 16711935;

TEST(Tokenizer, PascalRuns)
{
    TKelPascalMemoStyler pascal(nullptr);
    // Plain identifiers come out in the default text colour passed here, clBlack, as the "x" and
    // "s" rows expect.
    const TStylerRules rules = BuildStylerRules(pascal, false, false, clBlack, clWhite);
    const QStringList lines{"Begin x := $1F; // note", "BEGIN s := 'it''s' { open", "still } end", "'abc",
                            "def' x"};
    using R = std::vector<RunRow>;
    // "Begin" matches a keyword despite its case. ":=" comes out as two symbol runs. "$1F" is a
    // number through the "$" hex identifier. "// note" runs as an italic comment to the end of the
    // line.
    EXPECT_EQ(Runs(rules, lines, 0), (R{{kKeyword, true, false, "Begin"},
                                        {clBlack, false, false, "x"},
                                        {kSymbol, false, false, ":"},
                                        {kSymbol, false, false, "="},
                                        {kNumber, true, false, "$1F"},
                                        {kSymbol, false, false, ";"},
                                        {kComment, false, true, "// note"}}));
    // The doubled quote in 'it''s' gives two adjacent string runs. "{ open" starts a comment that
    // stays open past the end of the line.
    EXPECT_EQ(Runs(rules, lines, 1), (R{{kKeyword, true, false, "BEGIN"},
                                        {clBlack, false, false, "s"},
                                        {kSymbol, false, false, ":"},
                                        {kSymbol, false, false, "="},
                                        {kString, false, false, "'it'"},
                                        {kString, false, false, "'s'"},
                                        {kComment, false, true, "{ open"}}));
    EXPECT_EQ(Runs(rules, lines, 2), (R{{kComment, false, true, "still }"}, {kKeyword, true, false, "end"}}));
    EXPECT_EQ(Runs(rules, lines, 4), (R{{kString, false, false, "def'"}, {clBlack, false, false, "x"}}));
}

TEST(Tokenizer, BasicRuns)
{
    TKelBasicMemoStyler basic(nullptr);
    const TStylerRules rules = BuildStylerRules(basic, false, false, clBlack, clWhite);
    const QStringList lines{"x = 0x1F ' rest", "Print \"it's\" ' c"};
    using R = std::vector<RunRow>;
    // "0x1F" is a number through the "0x" hex identifier. The "'" starts a line comment, and "="
    // takes the Basic symbol style's colour.
    EXPECT_EQ(Runs(rules, lines, 0), (R{{clBlack, false, false, "x"},
                                        {8421376, false, false, "="},
                                        {kNumber, true, false, "0x1F"},
                                        {kComment, false, true, "' rest"}}));
    // A single quote inside a double-quoted string does not start a comment. Only the later "'"
    // does.
    EXPECT_EQ(Runs(rules, lines, 1), (R{{kKeyword, false, false, "Print"},
                                        {kString, false, false, "\"it's\""},
                                        {kComment, false, true, "' c"}}));
}

// Two editors share one styler but build their own rules. KeywordStyle gives -1 for a non-keyword
// and rsFirstElement for a keyword, so only the case-sensitive editor rejects "begin".
TEST(Tokenizer, CaseSensitiveKeywordsPerEditorWithOneStyler)
{
    TKelPascalMemoStyler pascal(nullptr);
    TForm form(nullptr);
    auto* plain = new TKelMemo(&form);
    auto* exact = new TKelMemo(&form);
    exact->SetCaseSensitive(true);
    plain->SetSyntaxStyles(&pascal);
    exact->SetSyntaxStyles(&pascal);
    const int16_t keyword = rsFirstElement;
    EXPECT_EQ(plain->Rules()->KeywordStyle(u"begin"), keyword);
    EXPECT_EQ(exact->Rules()->KeywordStyle(u"begin"), -1);
    EXPECT_EQ(exact->Rules()->KeywordStyle(u"BEGIN"), keyword);
    // The styler's own list is untouched.
    EXPECT_EQ(pascal.AllStyles()->Items(0)->KeyWords()->Strings(0), "UNIT");
}

// Deleting the styler clears the editor's styler, its UseStyler flag and its rules.
TEST(Tokenizer, FreedStylerDetachesTheEditor)
{
    TForm form(nullptr);
    auto* memo = new TKelMemo(&form);
    auto* styler = new TKelPascalMemoStyler(nullptr);
    memo->SetSyntaxStyles(styler);
    EXPECT_TRUE(memo->UseStyler());
    delete styler;
    EXPECT_EQ(memo->SyntaxStyles(), nullptr);
    EXPECT_FALSE(memo->UseStyler());
    EXPECT_EQ(memo->Rules(), nullptr);
}

// A pixel of the colour, allowing for the blending at glyph edges.
bool HasPixel(const QImage& image, const QRect& area, TColor color)
{
    const QColor wanted = ColorToQColor(color);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by up to 48 because anti-aliased glyph edges blend text with
            // the background. The scan includes both rectangle edges and stops at the first match.
            if (std::abs(pixel.red() - wanted.red()) <= 48 && std::abs(pixel.green() - wanted.green()) <= 48 &&
                std::abs(pixel.blue() - wanted.blue()) <= 48)
                return true;
        }
    return false;
}

TEST_F(MemoView, EachStyleColourReachesThePixels)
{
    TKelPascalMemoStyler pascal(nullptr);
    memo->SetSyntaxStyles(&pascal);
    memo->Model().LoadLines({"BEGIN x := 12; // note", "ShowMessage('text');", "plain"});
    memo->SetBreakpoint(2, true);
    const QImage image = View()->grab().toImage();
    const int rowHeight = memo->LineHeight();
    // Row 0 is checked from the gutter's right edge across 400 pixels for the keyword, symbol,
    // number and comment colours, and row 1 for the string colour.
    const QRect row0(memo->GutterPixels(), 0, 400, rowHeight);
    for (TColor color : {kKeyword, kSymbol, kNumber, kComment})
        EXPECT_TRUE(HasPixel(image, row0, color)) << color;
    EXPECT_TRUE(HasPixel(image, QRect(memo->GutterPixels(), rowHeight, 400, rowHeight), kString));
    // A breakpoint line: white text on the breakpoint colour.
    const QRect row2(memo->GutterPixels() + 2, 2 * rowHeight + 1, 300, rowHeight - 2);
    // The breakpoint background is expected as colour value 255, and the text as clWhite.
    EXPECT_TRUE(HasPixel(image, row2, 255));
    EXPECT_TRUE(HasPixel(image, row2, clWhite));
}

TEST_F(MemoView, TypingOnLine50000TokenizesOnlyVisibleRows)
{
    TKelPascalMemoStyler pascal(nullptr);
    memo->SetSyntaxStyles(&pascal);
    memo->Model().LoadLines(test::GeneratePascalUnit(100000));
    memo->SetCaretRow(50000);
    memo->SetCaretCol(2);
    View()->grab();
    // Visible rows plus one allows for a partly shown last row.
    const int visible = memo->VisibleRows() + 1;
    // "{" opens a comment that changes the state for every later line, yet only about the visible
    // rows may be tokenized afterwards, at least one and at most visible + 2.
    for (const char* typed : {"x", "{"}) {
        memo->Model().StyleCache().ResetCounter();
        QTest::keyClicks(memo->Widget(), typed);
        View()->grab();
        EXPECT_LE(memo->Model().StyleCache().TokenizedLines(), visible + 2) << typed;
        EXPECT_GT(memo->Model().StyleCache().TokenizedLines(), 0) << typed;
    }
}

} // namespace
} // namespace velmora
