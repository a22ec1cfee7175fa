// The driver adapter's translators between the board library's numbers and
// the R4 forms that scripts see: error numbers, call-progress results, event
// masks, play modes, digit-type masks and signalling bits. Each writes its
// translator trace line when the Layer trace is on.
#pragma once

// A code that no row of the voice, fax or call-progress table covers comes
// back as this mark plus the raw code.
constexpr int kRawCode = 0x1000;

int udXlatDxErr(int code);
int udXlatDtiErr(int code);
int udXlatFxErr(int code);
int udXlatMsiErr(int code);
int udXlatDxCpTerm(int code);

unsigned duXlatDxCst(unsigned mask);
unsigned duXlatPmMode(unsigned mode);
unsigned duXlatMfDgtMask(unsigned mask);
unsigned udXlatDtiSigBits(unsigned bits);
unsigned duXlatDtiSigBits(unsigned bits);
unsigned duXlatDtiSigEvtMask(unsigned mask);
unsigned duXlatMsiEvtMask(unsigned mask);
