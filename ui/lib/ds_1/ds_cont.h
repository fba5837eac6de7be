// What the protocol's intrusive containers share: the element free
// function and the walker.
//
// Each container is told where its links (and key) lie inside the
// elements, so one record can sit in several containers at once. A
// container calls its free function when it discards an element itself
// (destroy, clear, remove-and-free).
#pragma once

// Called with an element the container discards.
using DsFreeFunction = void (*)(void* element);
// Releases the element with mal_free.
void DsFreeWithMalFree(void* element);
// Free function markers: elements are left alone, or released with mal_free.
inline constexpr DsFreeFunction DS_FREE_NONE = nullptr;
inline constexpr DsFreeFunction DS_FREE_MAL = &DsFreeWithMalFree;

// Called for each element of a walk. Walks are safe against removal: the
// function may remove (and free) the element it is given or any other;
// removed elements are not visited afterwards, and elements inserted
// during the walk are not visited.
using DsElementFunction = void (*)(void* element, void* argument);

struct DsWalk;
