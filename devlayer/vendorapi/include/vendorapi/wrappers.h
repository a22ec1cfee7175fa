// Queries about the vendor wrappers of this layer.
#pragma once

extern "C" {
// 1 once the voice library has been loaded by a voice wrapper, else 0; never
// loads anything itself.
int IsDxxLibLoaded();
// The wrapper of a vendor function by its name, exported or not; null for a
// name no family holds.
void* GetVendorWrapper(const char* name);
}

// For a program that calls the wrappers without being a client of the layer
// (a board check tool): the binding's first call still loads the preload
// libraries but looks for no client module. Call before the first wrapper.
void SetVendorBindingWithoutClient();

// True when an installed board of the configuration manager's DM3 family has
// the model number 0x8029; asked once per process.
bool IsDm3BoardPresent();
