// The class records of every kind of toolkit object that the widget layers
// build: each instance record with the fields its resources live in, and a
// class record type that creates it. The records themselves, their
// resource lists and the table of all of them are in ts_classtable.cpp.
//
// These declare only what the resources need, so that every class can be
// created, set and read before its behaviour exists; the widget layers add
// the behaviour to these types (class operations that begin with
// tsDefinesOperation, object operations, further fields).
//
// Fields keep their resource's name, except where the name is taken in C++
// or by an inherited operation: stdinName, stdoutName, stderrName
// (application object), enumText (grid), titleText (message box, window
// manager shell, tool bar), iconNameText (top-level shell), shellName (the
// shell's "name" resource; the object's own name is TsObjectRec::name) and
// extendedEventsFlag (the shell's; the widget's extendedEvents() asks it).
// A resource that a class lists again over its superclass's lives in the
// superclass's field and only takes the subclass's default.
//
// The records are declared by family in ts_classes_<family>.h; this
// header gathers them all with the table of every class record.
#pragma once

#include "ts_classes_base.h"
#include "ts_classes_objects.h"
#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_classes_boxes.h"
#include "ts_classes_views.h"
#include "ts_classes_lists.h"
#include "ts_classes_buttons.h"

// Every class record, in class-tree order (each superclass before its
// subclasses), the root first.
inline constexpr int kTsClassCount = 56;
extern TsObjectClassRec* const kTsClassRecords[kTsClassCount];
