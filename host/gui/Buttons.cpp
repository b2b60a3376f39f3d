/*
 * Implements two buttons: TSpeedButton, a painted graphic control whose Down state is shared by
 * siblings with the same nonzero GroupIndex, and TBitBtn, a Qt push button that shows a glyph or a
 * standard style icon for its kind. A click on a grouped speed button goes Click, then SetDown,
 * then UpdateExclusive, which walks the parent's controls, lifts the other down member and copies
 * AllowAllUp to every member. A bit button's kind feeds BitBtnKindCaption and
 * BitBtnKindModalResult, which both SetKind and the Stored predicates use. Both classes show only
 * the first of NumGlyphs images laid side by side.
 */
#include "host/gui/Buttons.h"

#include "host/gui/ControlPublish.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TSpeedButton)
VELMORA_IMPLEMENT_CLASS(TBitBtn)
VELMORA_IMPLEMENT_ENUM(TButtonLayout, "blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom")
VELMORA_IMPLEMENT_ENUM(TBitBtnKind, "bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort",
                       "bkRetry", "bkIgnore", "bkAll")

namespace {

// The first of NumGlyphs images side by side: the normal state.
QImage NormalGlyph(const TBitmap& glyph, int numGlyphs)
{
    // An empty bitmap gives a null QImage, which Paint and GlyphChanged take to mean "no glyph".
    if (glyph.Empty())
        return QImage();
    QImage image = glyph.ToImage();
    // For example, a 64×16 strip with NumGlyphs 4 yields the leftmost 16×16 cell; integer division
    // drops leftover columns, so a 65-wide strip also gives 16.
    if (numGlyphs > 1)
        image = image.copy(0, 0, image.width() / numGlyphs, image.height());
    return image;
}

} // namespace

// ---- TSpeedButton ----

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(std::make_unique<TBitmap>())
{
    // SetGlyph assigns into this same bitmap, so every glyph change arrives here and repaints the
    // button.
    m_glyph->OnChange = [this](TObject*) { Invalidate(); };
    SetParentColorField(true);
    SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::Publish()
{
    // The Default values here equal the member initialisers in Buttons.h (false, 0, false,
    // blGlyphLeft, -1, 1, 4), so a change to one side must be made on the other too.
    RegisterProperty<TSpeedButton>("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp)
        .Default(false);
    RegisterProperty<TSpeedButton>("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    RegisterProperty<TSpeedButton>("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    PublishCaption<TSpeedButton>();
    RegisterProperty<TSpeedButton>("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    PublishFont<TSpeedButton>();
    RegisterProperty<TSpeedButton>("Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    RegisterProperty<TSpeedButton>("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout).Default(blGlyphLeft);
    RegisterProperty<TSpeedButton>("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin).Default(-1);
    RegisterProperty<TSpeedButton>("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
    RegisterProperty<TSpeedButton>("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing).Default(4);
    PublishMouseEvents<TSpeedButton>();
}

void TSpeedButton::SetAllowAllUp(bool allow)
{
    m_allowAllUp = allow;
    // Runs the group pass, so the flag spreads to every member of the group.
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int index)
{
    // A negative index clamps to 0, which means ungrouped; after the change, a down button lifts
    // any down member of its new group.
    m_groupIndex = std::max(0, index);
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool down)
{
    // An ungrouped button can never be down: SetDown(true) with GroupIndex 0 turns into false and
    // returns if the button is already up.
    if (m_groupIndex == 0)
        down = false;
    if (down == m_down)
        return;
    // The last button of a group that does not allow all up stays down.
    if (!down && !m_allowAllUp && !IsLoading())
        return;
    m_down = down;
    // Only putting a button down needs the group pass; lifting one leaves the others untouched.
    if (down)
        UpdateExclusive();
    Invalidate();
}

void TSpeedButton::UpdateExclusive()
{
    // Without a parent there are no siblings, so a button put down before it is parented is
    // reconciled with its group only on a later UpdateExclusive.
    if (m_groupIndex == 0 || !Parent())
        return;
    // Only siblings in the same parent's control list form a group; buttons with the same
    // GroupIndex under different parents do not affect each other.
    for (TControl* control : Parent()->ControlList())
        if (auto* other = dynamic_cast<TSpeedButton*>(control); other && other != this &&
                                                                 other->m_groupIndex == m_groupIndex) {
            if (m_down && other->m_down) {
                // Writes m_down directly, because SetDown's AllowAllUp check would refuse to lift
                // the other button.
                other->m_down = false;
                other->Invalidate();
            }
            // The group shares one AllowAllUp, so setting it true on one member lets every member
            // be clicked up.
            other->m_allowAllUp = m_allowAllUp;
        }
}

void TSpeedButton::SetFlat(bool flat)
{
    m_flat = flat;
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int count)
{
    // Kept in the range 1 to 4: 0 becomes 1 and 6 becomes 4.
    m_numGlyphs = std::clamp(count, 1, 4);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout)
{
    m_layout = layout;
    Invalidate();
}

void TSpeedButton::SetMargin(int margin)
{
    m_margin = margin;
    Invalidate();
}

void TSpeedButton::SetSpacing(int spacing)
{
    m_spacing = spacing;
    Invalidate();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled()) {
        // Pressed is a short-lived state, separate from Down, that makes Paint draw the button
        // sunken while the left button is held.
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    // Clears the state only if a left press on this button set it.
    if (button == mbLeft && m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TSpeedButton::Click()
{
    // For a grouped button, a click on an up button puts it down, and a click on a down one lifts
    // it only with AllowAllUp. The base Click, and with it the handlers, runs in every case.
    if (m_groupIndex != 0) {
        if (!m_down)
            SetDown(true);
        else if (m_allowAllUp)
            SetDown(false);
    }
    TGraphicControl::Click();
}

void TSpeedButton::Paint()
{
    TControlCanvas* canvas = Canvas();
    const bool sunken = m_down || m_pressed;
    // Flat buttons draw no face or frame unless sunken, so the parent's background shows through.
    if (!m_flat || sunken) {
        TRect rect = ClientRect();
        // The lighter face marks a latched Down button; a button that is only held keeps
        // clBtnFace.
        canvas->Brush()->SetColor(sunken && m_down ? cl3DLight : clBtnFace);
        canvas->FillRect(rect);
        // Highlight and shadow swap when sunken, which gives the inset look of a one-pixel frame.
        Frame3D(canvas, rect, sunken ? clBtnShadow : clBtnHighlight, sunken ? clBtnHighlight : clBtnShadow, 1);
    }
    const QImage glyph = NormalGlyph(*m_glyph, m_numGlyphs);
    const QString caption = Caption();
    // Sunken content moves one pixel right and down.
    const int offset = sunken ? 1 : 0;
    int textLeft = 0;
    if (!glyph.isNull()) {
        // A Margin of -1 centres the glyph: a width of 80 and a glyph of 16 give x = 32.
        const int x = m_margin >= 0 ? m_margin : (Width() - glyph.width()) / 2;
        // With no caption the glyph is always centred, whatever the Margin.
        const int gx = caption.isEmpty() ? (Width() - glyph.width()) / 2 : x;
        TBitmap bitmap;
        bitmap.SetImage(glyph);
        canvas->Draw(gx + offset, (Height() - glyph.height()) / 2 + offset, &bitmap);
        // The caption starts after the glyph and the spacing: margin 4, glyph 16 and spacing 4
        // give textLeft 24.
        textLeft = gx + glyph.width() + m_spacing;
    }
    if (!caption.isEmpty()) {
        // A clear brush keeps the caption from painting over the face.
        canvas->Brush()->SetStyle(bsClear);
        if (!Enabled())
            canvas->Font()->SetColor(clGrayText);
        // Without a glyph the caption is centred over the whole client area; with one it is
        // left-aligned in the space that remains.
        TRect rect = glyph.isNull() ? ClientRect() : Rect(textLeft, 0, Width(), Height());
        rect = Rect(rect.Left + offset, rect.Top + offset, rect.Right + offset, rect.Bottom + offset);
        // TextShowMnemonic draws an "&" in the caption as an underlined accelerator letter.
        canvas->DrawTextRect(rect, caption,
                             (glyph.isNull() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter |
                                 Qt::TextShowMnemonic | Qt::TextSingleLine);
    }
}

// ---- TBitBtn ----

QString BitBtnKindCaption(TBitBtnKind kind)
{
    // OK, Cancel and Abort have no accelerator; bkCustom and any other value give an empty
    // caption.
    switch (kind) {
    case bkOK: return QStringLiteral("OK");
    case bkCancel: return QStringLiteral("Cancel");
    case bkHelp: return QStringLiteral("&Help");
    case bkYes: return QStringLiteral("&Yes");
    case bkNo: return QStringLiteral("&No");
    case bkClose: return QStringLiteral("&Close");
    case bkAbort: return QStringLiteral("Abort");
    case bkRetry: return QStringLiteral("&Retry");
    case bkIgnore: return QStringLiteral("&Ignore");
    case bkAll: return QStringLiteral("&All");
    default: return QString();
    }
}

// bkCustom, bkHelp and bkClose all map to mrNone.
TModalResult BitBtnKindModalResult(TBitBtnKind kind)
{
    switch (kind) {
    case bkOK: return mrOk;
    case bkCancel: return mrCancel;
    case bkYes: return mrYes;
    case bkNo: return mrNo;
    case bkAbort: return mrAbort;
    case bkRetry: return mrRetry;
    case bkIgnore: return mrIgnore;
    case bkAll: return mrAll;
    default: return mrNone;
    }
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), m_glyph(std::make_unique<TBitmap>())
{
    // A glyph change rebuilds the button's icon rather than repainting.
    m_glyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TBitBtn::~TBitBtn() = default;

void TBitBtn::Publish()
{
    // Caption is published again with a Stored predicate, so a caption equal to the kind's own
    // caption counts as not stored.
    RegisterProperty<TBitBtn>("Caption", &TControl::Caption, &TControl::SetCaption).Stored(&TBitBtn::IsCustomCaption);
    // The modal result is treated like the caption: it counts as stored only when it differs from
    // the kind's result.
    RegisterProperty<TBitBtn>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
        .Type(TypeInfoTModalResult())
        .Default(mrNone)
        .Stored(&TBitBtn::IsCustomModalResult);
    RegisterProperty<TBitBtn>("Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
    RegisterProperty<TBitBtn>("Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    RegisterProperty<TBitBtn>("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    RegisterProperty<TBitBtn>("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    RegisterProperty<TBitBtn>("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    RegisterProperty<TBitBtn>("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

bool TBitBtn::IsCustomCaption() const
{
    // With bkOK, the caption "OK" gives false, so it is not stored; "Accept" gives true.
    return m_kind == bkCustom || Caption() != BitBtnKindCaption(m_kind);
}

bool TBitBtn::IsCustomModalResult() const
{
    return m_kind == bkCustom || ModalResult() != BitBtnKindModalResult(m_kind);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    // Setting the same kind again returns at once, so the kind's defaults are not applied again.
    if (kind == m_kind)
        return;
    const TBitBtnKind old = m_kind;
    m_kind = kind;
    // Switching to bkCustom leaves the caption and the modal result as they were.
    if (kind == bkCustom)
        return;
    // The kind's caption and result replace those of the previous kind (or none).
    if (Caption().isEmpty() || Caption() == BitBtnKindCaption(old))
        SetCaption(BitBtnKindCaption(kind));
    if (ModalResult() == mrNone || ModalResult() == BitBtnKindModalResult(old))
        SetModalResult(BitBtnKindModalResult(kind));
    // Default and Cancel are not set while loading, so they do not override streamed values;
    // switching to another kind never clears them.
    if (!IsLoading()) {
        if (kind == bkOK || kind == bkYes)
            SetDefault(true);
        if (kind == bkCancel || kind == bkNo)
            SetCancel(true);
    }
    // With no glyph of its own, the button picks up the style's standard icon for the new kind.
    GlyphChanged();
}

void TBitBtn::SetLayout(TButtonLayout layout)
{
    m_layout = layout;
    // The static_cast requires the widget to be a QPushButton.
    auto* button = static_cast<QPushButton*>(Widget());
    // A right-to-left direction puts the icon on the right of the text; blGlyphTop and
    // blGlyphBottom lay out as left-to-right.
    button->setLayoutDirection(layout == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::GlyphChanged()
{
    auto* button = static_cast<QPushButton*>(Widget());
    QImage glyph = NormalGlyph(*m_glyph, m_numGlyphs);
    if (glyph.isNull()) {
        // SP_CustomBase marks "no standard icon", so bkCustom and unknown kinds get an empty icon.
        QStyle::StandardPixmap standard = QStyle::SP_CustomBase;
        switch (m_kind) {
        case bkOK: standard = QStyle::SP_DialogOkButton; break;
        case bkCancel: standard = QStyle::SP_DialogCancelButton; break;
        case bkHelp: standard = QStyle::SP_DialogHelpButton; break;
        case bkYes: standard = QStyle::SP_DialogYesButton; break;
        case bkNo: standard = QStyle::SP_DialogNoButton; break;
        case bkClose: standard = QStyle::SP_DialogCloseButton; break;
        case bkAbort: standard = QStyle::SP_DialogAbortButton; break;
        case bkRetry: standard = QStyle::SP_DialogRetryButton; break;
        case bkIgnore: standard = QStyle::SP_DialogIgnoreButton; break;
        case bkAll: standard = QStyle::SP_DialogYesToAllButton; break;
        default: break;
        }
        button->setIcon(standard == QStyle::SP_CustomBase ? QIcon() : button->style()->standardIcon(standard));
    } else {
        button->setIcon(QIcon(QPixmap::fromImage(glyph)));
        // The icon size follows the first glyph cell, for example 16×16 for a 64-wide strip of 4.
        button->setIconSize(glyph.size());
    }
}

void TBitBtn::Click()
{
    // bkClose closes the parent form and skips TButton::Click and its handlers; with no form above
    // it, the button acts as an ordinary one.
    if (m_kind == bkClose) {
        if (TCustomForm* form = ParentForm()) {
            form->Close();
            return;
        }
    }
    TButton::Click();
}

} // namespace velmora
