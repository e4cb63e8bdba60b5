#pragma once
// The layer's waitable building block.

#include "platform/posix/KernelObject.h"
#include "platform/termios/UniqueDescriptor.h"

// An object that becomes signalled for good when Signal() is called (the layer's own building block:
// events and thread ends use it).
class SignalObject : public KernelObject
{
public:
    SignalObject();
    int WaitDescriptor() const override { return m_Descriptor.Get(); }
    bool Signal();
    bool Unsignal();
    bool IsValid() const { return m_Descriptor.IsValid(); }

private:
    UniqueDescriptor m_Descriptor;
};
