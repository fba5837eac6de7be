// The tab frame's labels and tab states (portable).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The tab labels of TEXT (null: none): split at line feeds, the empty
// ones skipped, so that a run of line feeds makes no empty tab.
std::vector<std::string> tsTabLabels(const char* text);

// Applies a state list, pairs of (1-based tab, state), to ENABLED (one flag
// per page; a state of 0 disables). Answers the error text, or null: an odd
// count changes nothing ("odd number of entries in stateList"); a tab
// outside the pages ends the list there ("Wrong TAB index"), the pairs
// before it staying applied. VALUES may be null only with COUNT 0.
const char* tsApplyTabStates(const std::int32_t* values, std::uint32_t count,
                             std::span<bool> enabled);

// The page to select after the tabs' states changed: 0 when SELECTED
// (1-based, 0 none) needs no change (it is enabled, none is selected, or
// every tab is disabled, when the selection stays as it is); else the
// first enabled page.
std::uint32_t tsPageAfterStates(std::uint32_t selected, std::span<const bool> enabled);
