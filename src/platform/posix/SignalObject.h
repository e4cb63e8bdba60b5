#pragma once
// The layer's waitable building block.

#include "platform/posix/KernelObject.h"

// An object that becomes signalled for good when Signal() is called (the layer's own building block:
// events and thread ends use it).
class SignalObject : public KernelObject
{
public:
    SignalObject();
    ~SignalObject() override;
    int WaitDescriptor() const override { return m_Descriptor; }
    bool Signal();
    bool Unsignal();
    bool IsValid() const { return m_Descriptor >= 0; }

private:
    int m_Descriptor;
};
