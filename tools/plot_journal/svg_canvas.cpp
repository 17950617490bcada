/*
 * Turns positions in degrees into page pixels and collects the drawing as SVG text. The
 * constructor derives one scale from the view and the page width, and project() applies it to each
 * position. The drawing methods append their elements to body_ in call order, so later ones cover
 * earlier ones, and document() wraps that text in the page and its background. Lines through
 * positions are cut at the map's edge here, while the single shapes and labels are written
 * wherever they are placed, so callers test them with onMap() first.
 */
#include "tools/plot_journal/svg_canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include <fmt/format.h>

namespace plot {

namespace {

// 60 nautical miles of 1852 m, used for a degree of latitude everywhere on the map.
constexpr double metresPerDegree = 111120.0;
constexpr std::string_view fontFamily = "DejaVu Sans, Arial, sans-serif";

// Metres per degree of longitude, which shrink with the cosine of the latitude: at 60 degrees the
// cosine is 0.5, giving 55,560 m.
double lf_eastScale(double latitude)
{
    return std::cos(latitude * std::numbers::pi / 180.0) * metresPerDegree;
}

std::string lf_points(const std::vector<Pixel>& pixels)
{
    std::string text;
    for (const Pixel& pixel : pixels)
        text += fmt::format("{}{:.1f},{:.1f}", text.empty() ? "" : " ", pixel.x, pixel.y);
    return text;
}

// The part of the segment inside the rectangle (Liang-Barsky), or none.
std::optional<std::pair<Pixel, Pixel>> lf_clip(Pixel a, Pixel b, double left, double top,
                                               double right, double bottom)
{
    // The segment is treated as a + t * (dx, dy) with t from 0 to 1, and each edge of the
    // rectangle narrows the range from enter to leave. From (0,50) to (100,50) between left 20 and
    // right 80, enter becomes 0.2 and leave 0.8, which gives (20,50) and (80,50).
    const double dx = b.x - a.x, dy = b.y - a.y;
    double enter = 0.0, leave = 1.0;
    // p tells whether the segment heads into this edge's inner side (negative) or out of it
    // (positive), and q is how far the start lies inside the edge. It returns false once nothing
    // of the segment can be left.
    const auto edge = [&](double p, double q) {
        // Parallel to the edge: there is no crossing to compute and no division by zero, only the
        // question whether the segment lies on the inner side.
        if (p == 0.0)
            return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > leave)
                return false;
            enter = std::max(enter, r);
        } else {
            if (r < enter)
                return false;
            leave = std::min(leave, r);
        }
        return true;
    };
    if (!edge(-dx, a.x - left) || !edge(dx, right - a.x) || !edge(-dy, a.y - top)
        || !edge(dy, bottom - a.y))
        return std::nullopt;
    return std::pair{Pixel{a.x + enter * dx, a.y + enter * dy},
                     Pixel{a.x + leave * dx, a.y + leave * dy}};
}

} // namespace

// A new box has its corners reversed, so the first position sets all four of them and later ones
// can only widen it.
void GeoBox::add(const GeoPosition& position)
{
    south = std::min(south, position.lat);
    north = std::max(north, position.lat);
    west = std::min(west, position.lon);
    east = std::max(east, position.lon);
}

GeoBox GeoBox::grown(double metres) const
{
    const double dLat = metres / metresPerDegree;
    // Uses the latitude in the middle of the box. At 60 degrees, 1500 m is 0.0135 degrees of
    // latitude but 0.027 of longitude.
    const double dLon = metres / lf_eastScale((south + north) / 2.0);
    return {south - dLat, west - dLon, north + dLat, east + dLon};
}

SvgCanvas::SvgCanvas(const GeoBox& view, double widthPx, double marginPx)
    : view_(view), eastScale_(lf_eastScale((view.south + view.north) / 2.0)), width_(widthPx),
      margin_(marginPx)
{
    // At least one metre each way, so a view of a single point does not divide by zero in the
    // scale.
    const double widthMetres = std::max(1.0, (view.east - view.west) * eastScale_);
    const double heightMetres = std::max(1.0, (view.north - view.south) * metresPerDegree);
    // The width alone sets the scale and the height follows from it. A view of 6560 by 3280 m on a
    // 1400 px page with margins of 44 gets 1312 / 6560 = 0.2 px per metre and a height of 656 + 88
    // = 744 px.
    scale_ = (widthPx - 2.0 * marginPx) / widthMetres;
    height_ = heightMetres * scale_ + 2.0 * marginPx;
}

Pixel SvgCanvas::project(const GeoPosition& position) const
{
    // Positions outside the view are not held back; they give pixels beyond the map, which lf_clip
    // needs to find the crossing points. Pixel y grows downward, hence the distance from the north
    // edge.
    return {margin_ + (position.lon - view_.west) * eastScale_ * scale_,
            margin_ + (view_.north - position.lat) * metresPerDegree * scale_};
}

bool SvgCanvas::onMap(const Pixel& pixel) const
{
    return pixel.x >= mapLeft() && pixel.x <= mapRight() && pixel.y >= mapTop()
        && pixel.y <= mapBottom();
}

void SvgCanvas::polylineRun(const std::vector<Pixel>& run, std::string_view colour, double widthPx,
                            double opacity, std::string_view dash)
{
    // Lets polyline() hand over its run at every break without checking whether it holds anything
    // to draw.
    if (run.size() < 2)
        return;
    body_
        += fmt::format(R"(<polyline points="{}" fill="none" stroke="{}" stroke-width="{:.1f}")"
                       R"( stroke-opacity="{:.2f}" stroke-linejoin="round" stroke-linecap="round")",
                       lf_points(run), colour, widthPx, opacity);
    if (!dash.empty())
        body_ += fmt::format(R"( stroke-dasharray="{}")", dash);
    body_ += "/>\n";
}

void SvgCanvas::polyline(const std::vector<GeoPosition>& positions, std::string_view colour,
                         double widthPx, double opacity, std::string_view dash)
{
    std::vector<Pixel> run;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const auto clipped = lf_clip(project(positions[i - 1]), project(positions[i]), mapLeft(),
                                     mapTop(), mapRight(), mapBottom());
        if (!clipped) {
            polylineRun(run, colour, widthPx, opacity, dash);
            run.clear();
            continue;
        }
        const auto& [from, to] = *clipped;
        // A path that leaves the map and returns with the next segment has both segments clipped
        // but not dropped. If it left at (1356,300) and came back at (1356,340), the 40 px gap
        // starts a new run; joined up, it would draw a false line along the edge. The 0.01 px
        // allows for rounding in the clipping.
        if (run.empty() || std::hypot(run.back().x - from.x, run.back().y - from.y) > 0.01) {
            polylineRun(run, colour, widthPx, opacity, dash);
            run = {from};
        }
        run.push_back(to);
    }
    polylineRun(run, colour, widthPx, opacity, dash);
}

// Measures along the whole path, stretches outside the map included, and leaves out the arrows
// that fall there. everyPx must be above zero, or the inner loop would not advance.
void SvgCanvas::arrowsAlong(const std::vector<GeoPosition>& positions, std::string_view colour,
                            double everyPx)
{
    double done = 0.0;           // pixels of the line before this segment
    double next = everyPx / 2.0; // where along the line the next arrow goes
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const Pixel a = project(positions[i - 1]);
        const Pixel b = project(positions[i]);
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // The east part comes first and the north part second, which gives degrees clockwise from
        // north: a segment straight to the right is 90.
        const double heading = std::atan2(b.x - a.x, a.y - b.y) * 180.0 / std::numbers::pi;
        // next carries over from one segment to the next, so many short segments share one arrow
        // and a long one gets several. It is always beyond done here, so a segment of zero length
        // never reaches the division.
        for (; next <= done + length; next += everyPx) {
            const double share = (next - done) / length;
            const Pixel tip{a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share};
            if (onMap(tip))
                arrowhead(tip, heading, 7.0, colour);
        }
        done += length;
    }
}

void SvgCanvas::circle(const Pixel& centre, double radiusPx, std::string_view stroke,
                       std::string_view fill, double strokeWidth)
{
    body_ += fmt::format(R"(<circle cx="{:.1f}" cy="{:.1f}" r="{:.1f}" stroke="{}" fill="{}")"
                         R"( stroke-width="{:.1f}"/>)"
                         "\n",
                         centre.x, centre.y, radiusPx, stroke, fill, strokeWidth);
}

void SvgCanvas::diamond(const Pixel& c, double half, std::string_view stroke, std::string_view fill)
{
    body_ += fmt::format(
        R"(<polygon points="{:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f} {:.1f},{:.1f}")"
        R"( stroke="{}" fill="{}" stroke-width="1"/>)"
        "\n",
        c.x, c.y - half, c.x + half, c.y, c.x, c.y + half, c.x - half, c.y, stroke, fill);
}

void SvgCanvas::arrowhead(const Pixel& tip, double headingDeg, double sizePx, std::string_view fill)
{
    // The triangle is built pointing up with its tip at the origin, then turned about the tip and
    // moved into place; SVG applies the rightmost transform first. Positive angles turn clockwise
    // on the page, as headings do. The "svg" delimiter is needed because the text itself contains
    // a bracket followed by a quote, which would end a plain raw string.
    body_
        += fmt::format(R"(<polygon points="0,0 {:.1f},{:.1f} {:.1f},{:.1f}" fill="{}")"
                       R"svg( transform="translate({:.1f},{:.1f}) rotate({:.1f})"/>)svg"
                       "\n",
                       -sizePx / 2.0, sizePx, sizePx / 2.0, sizePx, fill, tip.x, tip.y, headingDeg);
}

void SvgCanvas::rectangle(double x, double y, double w, double h, std::string_view stroke,
                          std::string_view fill, double opacity)
{
    // The opacity applies to the fill only; the outline stays solid.
    body_ += fmt::format(R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" stroke="{}")"
                         R"( fill="{}" fill-opacity="{:.2f}"/>)"
                         "\n",
                         x, y, w, h, stroke, fill, opacity);
}

void SvgCanvas::line(const Pixel& from, const Pixel& to, std::string_view colour, double widthPx)
{
    body_ += fmt::format(R"(<line x1="{:.1f}" y1="{:.1f}" x2="{:.1f}" y2="{:.1f}" stroke="{}")"
                         R"( stroke-width="{:.1f}"/>)"
                         "\n",
                         from.x, from.y, to.x, to.y, colour, widthPx);
}

void SvgCanvas::text(const Pixel& at, std::string_view content, double sizePx,
                     std::string_view colour, std::string_view anchor, bool bold)
{
    // The white outline is painted before the letters and is a quarter of the font size wide, half
    // of it outside them: 8 px text gets a rim of 1 px. The content is escaped because names from
    // the input may hold characters that XML reserves.
    body_
        += fmt::format(R"(<text x="{:.1f}" y="{:.1f}" font-family="{}" font-size="{:.1f}")"
                       R"( fill="{}" text-anchor="{}"{} stroke="white" stroke-width="{:.1f}")"
                       R"( stroke-linejoin="round" paint-order="stroke">{}</text>)"
                       "\n",
                       at.x, at.y, fontFamily, sizePx, colour, anchor,
                       bold ? R"( font-weight="bold")" : "", sizePx / 4.0, gf_xmlEscaped(content));
}

std::string SvgCanvas::document() const
{
    // The background comes before the collected elements, or it would cover them.
    return fmt::format(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n"
                       R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0:.0f}" height="{1:.0f}")"
                       R"( viewBox="0 0 {0:.0f} {1:.0f}">)"
                       "\n"
                       R"(<rect x="0" y="0" width="{0:.0f}" height="{1:.0f}" fill="#f6f5ef"/>)"
                       "\n{2}</svg>\n",
                       width_, height_, body_);
}

std::string gf_xmlEscaped(std::string_view text)
{
    std::string escaped;
    // One pass over the input, so the ampersands of the references it writes are not escaped a
    // second time.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace plot
