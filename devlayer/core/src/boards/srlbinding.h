// The board event library and the GlobalCall meta-event reader, bound by name
// at first use. Members are null when the library or the function is missing.
#pragma once
#include "sim/srl.h"

struct SrlApi {
  int (*enbhdlr)(long, unsigned long, SRL_HANDLER) = nullptr;
  int (*dishdlr)(long, unsigned long, SRL_HANDLER) = nullptr;
  long (*getevtdev)(unsigned long) = nullptr;
  long (*getevttype)(unsigned long) = nullptr;
  long (*getevtlen)(unsigned long) = nullptr;
  void* (*getevtdatap)(unsigned long) = nullptr;
  long (*lasterr)(long) = nullptr;
  const char* (*namep)(long) = nullptr;
  int (*getMetaEvent)(METAEVENT*) = nullptr;
};

const SrlApi& Srl();

// Each returns the vendor's failure value when the function is missing.
int SrlEnableHandler(long dev, SRL_HANDLER handler);
int SrlDisableHandler(long dev, SRL_HANDLER handler);
long SrlEventDevice();
long SrlEventType();
long SrlEventLength();
void* SrlEventData();
long SrlLastError(long dev);
const char* SrlDeviceName(long dev);
int SrlMetaEvent(METAEVENT* meta);
