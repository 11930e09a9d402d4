// SPDX-License-Identifier: ISC
#include "sites/site_places.h"

#include <cstring>

namespace passmint {

// Packs NUL-terminated paths one behind another into a fixed buffer; clearing only resets the
// counters, so earlier pointers then see their text overwritten.
void clear(site_places& places) {
  places.count = 0;
  places.room_used = 0;
}

void add_site_place(site_places& places,
                    std::initializer_list<std::string_view> parts) {
  std::size_t size = 1;  // the terminating NUL
  for (const std::string_view part : parts) {
    size += part.size();
  }
  // Checked before anything is written, so a path is added whole or not at all; room_used never
  // exceeds the room, so the subtraction cannot wrap.
  if (places.count == places.paths.size() ||
      size > places.room.size() - places.room_used) {
    return;
  }
  char* const path = places.room.data() + places.room_used;
  char* end = path;
  for (const std::string_view part : parts) {
    std::memcpy(end, part.data(), part.size());
    end += part.size();
  }
  *end = '\0';
  places.room_used += size;
  places.paths[places.count++] = path;
}

}  // namespace passmint
