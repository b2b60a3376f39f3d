/*
 * Declares TCustomEdit, whose single widget is a QLineEdit or a QPlainTextEdit chosen by the
 * protected constructor, with TEdit and TMemo adding only their published properties. Most
 * properties read and write the widget directly. Fields hold only what the widget does not report,
 * such as max length, password character, character case and the memo's layout options.
 * TCustomMemo also owns the Lines list built over its widget's document.
 */
#pragma once
// Edit controls: TEdit over QLineEdit and TMemo over QPlainTextEdit, with
// the selection, clipboard and undo members of the host library's edits.

#include "host/gui/WinControl.h"
#include "host/rtl/StringList.h"

class QLineEdit;
class QPlainTextEdit;

namespace velmora {

enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
VELMORA_DECLARE_ENUM(TEditCharCase)
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
VELMORA_DECLARE_ENUM(TScrollStyle)

class TCustomEdit : public TWinControl {
    VELMORA_CLASS(TCustomEdit, TWinControl)

    explicit TCustomEdit(TComponent* owner);

    QString GetText() const override;
    void SetText(const QString& text) override;
    // Returns the stored value, where 0 means no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar passwordChar);
    TEditCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TEditCharCase charCase);
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool autoSelect) { m_autoSelect = autoSelect; }
    bool Modified() const;
    void SetModified(bool modified);
    bool CanUndo() const;

    // The selection, in UTF-16 units from 0.
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const;
    void SetSelText(const QString& text);

    void Clear();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void ClearUndo();
    void SelectAll();

    VELMORA_EVENT_PROPERTY(TNotifyEvent, OnChange)

protected:
    // For TCustomMemo: a multi-line widget instead of the line edit.
    TCustomEdit(TComponent* owner, bool multiLine);
    // Called from the widget's textChanged outside loading; the base version only fires OnChange.
    virtual void Change();
    TColor DefaultColor() const override { return clWindow; }
    int ColorRole() const override;
    void DoEnter() override;
    // Both cast the one widget, so at most one of LineEdit and TextEdit is non-null.
    QLineEdit* LineEdit() const;
    QPlainTextEdit* TextEdit() const;
    // Called once by the constructor, after the widget exists.
    void WireSignals();

private:
    void ApplyCharCase();

    // Applied to the widget only for QLineEdit.
    int m_maxLength = 0;
    // Null means normal echo.
    QChar m_passwordChar;
    TEditCharCase m_charCase = ecNormal;
    bool m_autoSelect = true;
    // True while ApplyCharCase writes the widget, so the textChanged it causes is ignored.
    bool m_applyingCase = false;
};

class TEdit : public TCustomEdit {
    VELMORA_CLASS(TEdit, TCustomEdit)

    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
    static void Publish();
};

class TCustomMemo : public TCustomEdit {
    VELMORA_CLASS(TCustomMemo, TCustomEdit)

    explicit TCustomMemo(TComponent* owner);
    ~TCustomMemo() override;

    // The lines; a trailing empty line of the text is not a line of its own.
    TStrings* Lines() const { return m_lines.get(); }
    void SetLines(TStrings* lines);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wordWrap);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle scrollBars);
    bool WantReturns() const { return m_wantReturns; }
    void SetWantReturns(bool want) { m_wantReturns = want; }
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool want);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);

    bool WantsKey(uint16_t key, TShiftState shift) const override;

private:
    // Owns a TMemoStrings over this memo's widget; SetLines copies into it rather than replacing
    // it.
    std::unique_ptr<TStrings> m_lines;
    bool m_wordWrap = true;
    TScrollStyle m_scrollBars = ssNone;
    // Read only by WantsKey, for Return.
    bool m_wantReturns = true;
    bool m_wantTabs = false;
    TAlignment m_alignment = taLeftJustify;
};

class TMemo : public TCustomMemo {
    VELMORA_CLASS(TMemo, TCustomMemo)

    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
    static void Publish();
};

} // namespace velmora
