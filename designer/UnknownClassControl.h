#pragma once
// The stand-in for a component of a class this program does not have, read
// from a form another designer wrote: a control of the recorded bounds that
// shows the class name. What the text held for it is kept by the form's
// stream memory and written back on save.

#include "host/gui/ControlCustom.h"

namespace velmora {

class TUnknownClassControl : public TCustomControl {
    VELMORA_CLASS(TUnknownClassControl, TCustomControl)

    explicit TUnknownClassControl(TComponent* owner);
    static void Publish();

    QString RecordedClass() const { return m_recordedClass; }
    void SetRecordedClass(const QString& name);

protected:
    void Paint() override;

private:
    QString m_recordedClass;
};

} // namespace velmora
