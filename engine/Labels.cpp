#include "engine/Labels.h"

namespace velmora {

namespace {

// Labels compare without regard to case. Nearly all names are ASCII, whose
// upper case needs no Unicode tables.
QString LabelKey(const QString& name)
{
    QString key(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(name.constData());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = in[i];
        if (c >= 128)
            return name.toUpper();
        out[i] = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    }
    return key;
}

} // namespace

TLabelSpec* TLabelList::Find(const QString& name) const
{
    return m_byName.value(LabelKey(name), nullptr);
}

TLabelSpec& TLabelList::FindOrAdd(const QString& name)
{
    const QString key = LabelKey(name);
    if (TLabelSpec* existing = m_byName.value(key, nullptr))
        return *existing;
    auto label = std::make_unique<TLabelSpec>();
    label->Name = name;
    TLabelSpec& result = *label;
    m_labels.push_back(std::move(label));
    m_byName.insert(key, &result);
    return result;
}

void TLabelList::Clear()
{
    // The next compile of the script makes about as many labels: keep the table's size.
    const qsizetype count = m_byName.size();
    m_byName.clear();
    m_byName.reserve(count);
    m_labels.clear();
}

} // namespace velmora
