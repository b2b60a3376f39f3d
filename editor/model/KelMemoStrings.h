#pragma once
// TKelMemoStrings: the editor's lines as a string list. Reads and writes go
// to the model's compact line store; tabs in stored text become TabSize
// spaces, Add splits at carriage returns, Delete goes through the undoable
// DeleteLine, and line objects live in the lines' TLineProp records.

#include "host/rtl/StringList.h"

namespace velmora {

class TKelMemoModel;

class TKelMemoStrings : public TStrings {
    VELMORA_CLASS(TKelMemoStrings, TStrings)

    explicit TKelMemoStrings(TKelMemoModel* memo) : m_memo(memo) {}
    TKelMemoModel* Memo() const { return m_memo; }

    int Count() const override;
    QString Get(int index) const override;
    void Put(int index, const QString& text) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void Insert(int index, const QString& text) override;
    int Add(const QString& text) override;
    void Delete(int index) override;
    void Clear() override;
    void SetText(const QString& text) override;

    // Tabs replaced by the memo's TabSize spaces.
    QString ExpandTabs(const QString& text) const;

private:
    TKelMemoModel* m_memo;
};

} // namespace velmora
