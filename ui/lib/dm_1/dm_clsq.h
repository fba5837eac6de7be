// Class-definition queries: the shell asks which object classes the client
// supports and, per class, which attributes each accepts on create, change
// and get, which sub-object classes and which events it has; and per
// attribute and event its name and type. The answers come from the class
// table and the protocol vocabulary. Every reply carries the request's
// message type, its process and object 0, and is flushed. The object field
// of these requests carries the number asked about; numbers are compared
// unsigned against the tables before any row is read. GUI thread only.
#pragma once

#include <cstdint>

// Request handlers (process, the number asked about).
// GetObjectClassList: the type of every creatable class that is not a
// sub-item class, in table order.
void DmQueryObjectClassList(std::int32_t process, std::int32_t object);
// GetObjectClass: the class's name, its attributes with their access bits
// (0x1 create, 0x2 change, 0x4 get), its sub-object classes and events.
void DmQueryObjectClass(std::int32_t process, std::int32_t object);
// GetSubObjectClass (DsNsubObjectClass in the request): the sub-object
// class's name and its attributes with their access bits.
void DmQuerySubObjectClass(std::int32_t process, std::int32_t object);
// GetResource: the attribute's name and data type.
void DmQueryResource(std::int32_t process, std::int32_t object);
// GetEventClass: the event's name, mask bit and mask name.
void DmQueryEventClass(std::int32_t process, std::int32_t object);

// The entry of CLASS_TYPE's sub-object table that answers for sub-object
// type SUB_TYPE, or -1 when the class has no table or one without entries
// (or CLASS_TYPE lies outside the class table).
int DmSubObjectClassEntry(std::int32_t class_type, std::int32_t sub_type);
