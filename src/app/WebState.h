#pragma once
// The browser page's window into the game (WebState.cpp).
namespace engine {
class World;
}

// The world the page's state and rect queries read: the game's, or the
// page's battle. None: the page reads no scene.
void WebStateShows(engine::World* world);
