// Placeholder until the port discovery lands: no serial port is listed.
#include "system/c_System.h"
void c_System::EnumComPorts() { ComPortList = ""; }
