/*
 * Declares three settings groups: the gutter, the active line and AutoCorrect. Each has scalar
 * fields made by KEL_FIELD_PROPERTY, a static Publish that registers them, and an Assign that
 * copies from a source of the same type. The gutter owns a font and AutoCorrect owns two string
 * lists, each through unique_ptr. Both expose these as non-owning pointers, and their setters copy
 * into the owned objects.
 */
#pragma once
// The editor's grouped published settings: the gutter, the active line and
// the AutoCorrect list.

#include "editor/KelMemoStyler.h"
#include "host/gui/GraphicsObjects.h"

#include <memory>

namespace velmora {

// A one-byte enum whose names are registered in KelMemoOptions.cpp in this same order.
enum TWordWrapStyle : uint8_t { wwNone, wwRightMargin, wwClientWidth };
VELMORA_DECLARE_ENUM(TWordWrapStyle)

class TKelGutter : public TPersistent {
    VELMORA_CLASS(TKelGutter, TPersistent)

    TKelGutter();
    ~TKelGutter() override;
    static void Publish();
    void Assign(TPersistent* source) override;

    KEL_FIELD_PROPERTY(int, GutterWidth, 45)
    KEL_FIELD_PROPERTY(int, GutterMargin, 45)
    KEL_FIELD_PROPERTY(int, DigitCount, 4)
    KEL_FIELD_PROPERTY(int, LineNumberStart, 1)
    KEL_FIELD_PROPERTY(bool, ShowLineNumbers, true)
    KEL_FIELD_PROPERTY(bool, ShowModified, false)
    KEL_FIELD_PROPERTY(TColor, ModifiedColor, 65535)
    KEL_FIELD_PROPERTY(TColor, ModifiedColorBkg, 65280)
public:
    TFont* Font() const { return m_font.get(); }
    // The caller keeps ownership of font. Only its settings are copied.
    void SetFont(TFont* font) { m_font->Assign(font); }

private:
    std::unique_ptr<TFont> m_font;
};

class TKelActiveLineSettings : public TPersistent {
    VELMORA_CLASS(TKelActiveLineSettings, TPersistent)
    static void Publish();
    void Assign(TPersistent* source) override;

    KEL_FIELD_PROPERTY(bool, ShowActiveLine, false)
    KEL_FIELD_PROPERTY(bool, ShowActiveLineIndicator, false)
    KEL_FIELD_PROPERTY(TColor, ActiveLineColor, 8388608)
    KEL_FIELD_PROPERTY(TColor, ActiveLineTextColor, 65535)
    KEL_FIELD_PROPERTY(bool, ActiveLineAtCursor, false)
};

class TKelAutoCorrect : public TPersistent {
    VELMORA_CLASS(TKelAutoCorrect, TPersistent)

    TKelAutoCorrect();
    ~TKelAutoCorrect() override;
    static void Publish();
    void Assign(TPersistent* source) override;

    KEL_FIELD_PROPERTY(bool, Active, true)
public:
    // These pointers stay valid for the lifetime of this object, which owns both lists.
    TStringList* OldValue() const { return m_oldValue.get(); }
    TStringList* NewValue() const { return m_newValue.get(); }

private:
    std::unique_ptr<TStringList> m_oldValue, m_newValue;
};

} // namespace velmora
