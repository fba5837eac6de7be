// Feature switches: behaviour that an installation turns on with the file
// lib/features/current_features.xml under the environment root.
//
// The file holds sibling "featureset" elements, each with an optional
// "pacc" (the set applies only to that package combination of the user)
// and an optional "fromappsversion" (only from that applications version
// on, as lib/features/current_versions.xml records it for the user's
// package combination), holding sibling "feature" elements whose "name"
// names a known feature. The file is read once per process, at the first
// question, whatever comes of it; a feature it does not enable is off.
#pragma once

#include "xmlobj.h"

// The known features.
enum : int {
  QOR_FEATURE_UTC40 = 0,                    // "UTC-40"
  QOR_FEATURE_STREAM_ID_RANDOMIZATION = 1,  // "stream-id-randomization"
};

// 1 when the feature is enabled, else 0 (loading the file first when needed).
int isFeatureEnabled(int id);
// The name of a known feature; "" for an unknown id.
const char* getFeatureName(int id);
// The trees "features" (a child "feature" per known feature, by name) and
// "enabled_features" (a child "feature" per enabled feature, by id), each
// child with the attribute "name". Built once and kept; null when memory
// runs out.
XmlNode* xml_features_node();
XmlNode* xml_enabled_features_node();
