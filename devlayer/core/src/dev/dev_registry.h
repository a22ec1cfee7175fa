// The devices that exist now. A device window's message carries the device
// as a number; it is dispatched only while that device is registered.
#pragma once

class CDev;

void RegisterLiveDev(const CDev* dev);
void ForgetLiveDev(const CDev* dev);
bool IsLiveDev(const CDev* dev);
