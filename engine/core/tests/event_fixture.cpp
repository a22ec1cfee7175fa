/*
 * Lets tests use scripts with objects of the sample class without a real event source. The type
 * information must be copied before such a script is compiled, and an event can be fired only once
 * the task has its objects, because it goes straight to the first object's sink.
 */
#include "event_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine_fixture.h"
#include "script_objects.h"

void copy_sample_typeinfo(RunDir& d) {
  const char* from = std::getenv("QEL_SAMPLE_TINFO");
  std::ifstream in(from ? from : "", std::ios::binary);
  ASSERT_TRUE(in) << "the sample's type information (QEL_SAMPLE_TINFO)";
  std::ofstream(d.path("counter.tinfo"), std::ios::binary) << in.rdbuf();
}

void fire_first_event(TaskContext* t) {
  TaskObjects* objs = objects_for_task(t);
  ASSERT_TRUE(objs && objs->objects[0].sink && !objs->program->events.empty()) << "an event sink and a handler";
  VARIANT args[2];
  for (VARIANT& v : args) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 1;
  }
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(objs->objects[0].sink->Invoke(static_cast<DISPID>(objs->program->events[0].dispid), IID_NULL, 0,
                                          DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
}
