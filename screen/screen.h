// The fixed screen: frames, legend, statistics, the three list panes and
// their selection bars.
#pragma once

#include <cstdint>
#include <string>

void drawFrame(int16_t top, int16_t bottom, int16_t left, int16_t right, const std::string& title);
void drawStats();
void redrawScreen();
// The file box.
void drawFileBox();

void drawCatalogPane();
void drawMissionPane();
void drawSecretPane();
void drawActivePane();
void loadBarGeometry(int16_t pane);
// The bar rectangle where barX, barY and barWidth put it; colour 0 erases it.
void drawBar(int colour);
void updateSelection();

// Bar geometry per pane (index 1..3): left x, width, and the last top y.
struct PaneGeometry {
    int16_t barX;
    int16_t barWidth;
    int16_t lastBarY;
    int16_t visibleRows;
    int16_t numberColumn;
};
const PaneGeometry& paneGeometry(int pane);

// The text row or column under a pointer position in pixels: divided by the
// cell size, rounded down (below zero too), plus 1.
inline int pointerCell(int pixels, int size) { return (pixels >= 0 ? pixels / size : (pixels - size + 1) / size) + 1; }
constexpr int16_t firstBarY = 83;  // the bar of screen row 7
