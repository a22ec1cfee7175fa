// What tells the objects built on the framework apart: names, texts and the
// type information generated from each object's description file.
#pragma once
#include "com/guid.h"

struct ObjectIdentity {
  char letter;                // log names "P%03dT%03d %c[i%02d]"
  const char* moduleName;     // "VoiceObj": start lines, the About box
  const char* objectName;     // "Voice Object": load, unload and frozen-event lines
  const char* className;      // "CVoiceObj": lines of a member that threw
  const char* versionLine;    // "Halvern Velim(TM) Voice Object v9.2.0"
  const char* windowClass;    // the hidden window's class and title
  const char* windowTitle;
  const char* popupCaption;   // the error pop-up's caption and heading
  const char* productText;
  const char* eventSeparator;  // between the arguments of "@V" lines
  const char16_t* progId;     // source of the error information
  const IID* iid;             // the interface the errors are reported for
  const char* interfaceName;  // its name in the type information
  const char* (*typeInfoText)();  // the generated <Library>_TypeInfoText
};
