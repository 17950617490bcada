#pragma once
// A map drawn as SVG: a view of latitudes and longitudes projected onto a page of pixels, and
// the few elements the journal plot draws (polylines cut at the page's edge, circles, markers,
// arrows, labels with a halo, rectangles). Written for ImageMagick's convert (through librsvg)
// as well as browsers: no clip paths, no external fonts beyond a family name.
//
// Threads: none of its own.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/geometry.h"

namespace plot {

// The part of the earth shown: south-west and north-east corners in degrees.
struct GeoBox {
    double south = 90.0, west = 180.0, north = -90.0, east = -180.0;

    void add(const GeoPosition& position);
    bool empty() const { return south > north; }
    // The box grown by the metres on every side.
    GeoBox grown(double metres) const;
};

struct Pixel {
    double x = 0.0;
    double y = 0.0;
};

class SvgCanvas {
public:
    // A page of the width in pixels showing the box (kept in its proportions), with a margin
    // of pixels around the map for the title and legend.
    SvgCanvas(const GeoBox& view, double widthPx, double marginPx);

    Pixel project(const GeoPosition& position) const;
    double pixelsPerMetre() const { return scale_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // The map's rectangle on the page.
    double mapLeft() const { return margin_; }
    double mapTop() const { return margin_; }
    double mapRight() const { return width_ - margin_; }
    double mapBottom() const { return height_ - margin_; }
    bool onMap(const Pixel& pixel) const;

    // A line through the positions, left out where it runs off the map.
    void polyline(const std::vector<GeoPosition>& positions, std::string_view colour,
                  double widthPx, double opacity = 1.0, std::string_view dash = "");
    // Small arrowheads along the line, one every so many pixels of its length on the map.
    void arrowsAlong(const std::vector<GeoPosition>& positions, std::string_view colour,
                     double everyPx);
    void circle(const Pixel& centre, double radiusPx, std::string_view stroke,
                std::string_view fill, double strokeWidth = 1.0);
    // A square turned by 45 degrees.
    void diamond(const Pixel& centre, double halfPx, std::string_view stroke,
                 std::string_view fill);
    // A triangle pointing along the heading (degrees clockwise from north).
    void arrowhead(const Pixel& tip, double headingDeg, double sizePx, std::string_view fill);
    void rectangle(double x, double y, double w, double h, std::string_view stroke,
                   std::string_view fill, double opacity = 1.0);
    void line(const Pixel& from, const Pixel& to, std::string_view colour, double widthPx);
    // Text with a white halo so that it reads over lines; anchor "start", "middle" or "end".
    void text(const Pixel& at, std::string_view content, double sizePx, std::string_view colour,
              std::string_view anchor = "start", bool bold = false);

    // The whole document.
    std::string document() const;

private:
    void polylineRun(const std::vector<Pixel>& run, std::string_view colour, double widthPx,
                     double opacity, std::string_view dash);

    GeoBox view_;
    double scale_ = 1.0;     // pixels per metre
    double eastScale_ = 1.0; // metres per degree of longitude
    double width_ = 0.0, height_ = 0.0, margin_ = 0.0;
    std::string body_;
};

// The text with the characters XML reserves written as references.
std::string gf_xmlEscaped(std::string_view text);

} // namespace plot
