// Generic stream-handle factories, one instance per technology handle class
// T. A device that wants its technology to handle a stream list member by
// member hands out the list factory.
#pragma once
#include <new>
#include "velim/errors.h"
#include "velim/streamhandle.h"

template <class T>
class TStreamHandleFactory : public CStreamHandleFactory {
 public:
  bool NewStreamHandle(CStreamHandle** out) override {
    *out = new (std::nothrow) T;
    if (*out != nullptr) return true;
    ErrStore("handlefactory", __LINE__);
    return Err_(253, "'Not enough memory to create object'TStreamHandleFactory::NewStreamHandle failed"), false;
  }
};

template <class T>
class TStreamHandleListFactory : public CStreamHandleFactory {
 public:
  bool NewStreamHandle(CStreamHandle** out) override {
    auto* list = new (std::nothrow) CStreamHandleList;
    *out = list;
    if (list == nullptr) {
      ErrStore("handlefactory", __LINE__);
      return Err_(252, "'Not enough memory to create object'TStreamHandleListFactory::NewStreamHandle failed"), false;
    }
    return list->SetHandleFactory(&MemberFactory());
  }

  // The member factory of T, shared by every list factory of T until exit.
  static TStreamHandleFactory<T>& MemberFactory() {
    static TStreamHandleFactory<T> factory;
    return factory;
  }
};
