// The window client's images, built in as Qt resources under ":/jov/" (jov.png, the menu strips
// and item icon, the list icons).
#pragma once

namespace jov::client {

// Whether the images are there (they are whenever this library is linked).
bool clientResourcesPresent();

}  // namespace jov::client
