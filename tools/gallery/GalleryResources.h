#pragma once
// Installs the gallery's templates and bitmaps (call once at start-up).
namespace gallery {

void RegisterResources();

}  // namespace gallery
