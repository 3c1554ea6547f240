// Draws the overlay's flat icons and button shapes and writes them as PNGs.
// Every shape is a signed distance field, so edges come out anti-aliased.
//
//   c++ -std=c++20 -O2 tools/MakeUiPictures.cpp -o /tmp/make_ui_pictures
//   /tmp/make_ui_pictures content/ui/pictures
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct V {
    float x, y;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
float Len(V a) { return std::sqrt(a.x * a.x + a.y * a.y); }

struct Rgba {
    float r, g, b, a;
};

using Shape = std::function<float(V)>;  // signed distance in pixels, < 0 inside

Shape Circle(V c, float r) {
    return [=](V p) { return Len(p - c) - r; };
}
// A box centred at c with half size h, corner radius r, turned by `degrees`.
Shape Box(V c, V h, float r, float degrees = 0) {
    float a = degrees * 3.14159265f / 180, cs = std::cos(a), sn = std::sin(a);
    return [=](V p) {
        V d = p - c;
        V q{std::abs(d.x * cs + d.y * sn) - h.x + r, std::abs(-d.x * sn + d.y * cs) - h.y + r};
        V m{std::max(q.x, 0.f), std::max(q.y, 0.f)};
        return Len(m) + std::min(std::max(q.x, q.y), 0.f) - r;
    };
}
// A stroke from a to b, radius r.
Shape Capsule(V a, V b, float r) {
    return [=](V p) {
        V pa = p - a, ba = b - a;
        float t = std::clamp((pa.x * ba.x + pa.y * ba.y) / (ba.x * ba.x + ba.y * ba.y), 0.f, 1.f);
        return Len(V{pa.x - ba.x * t, pa.y - ba.y * t}) - r;
    };
}
Shape Union(std::vector<Shape> parts) {
    return [=](V p) {
        float d = 1e9f;
        for (auto& s : parts) d = std::min(d, s(p));
        return d;
    };
}

class Canvas {
public:
    explicit Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, {0, 0, 0, 0}) {}

    // Paints a shape; `grow` widens it (outlines are a shape painted grown, first).
    void Fill(const Shape& s, Rgba c, float grow = 0) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float d = s({x + 0.5f, y + 0.5f}) - grow;
                float cover = std::clamp(0.5f - d, 0.f, 1.f) * c.a;
                if (cover <= 0) continue;
                Rgba& o = px_[y * w_ + x];
                float a = cover + o.a * (1 - cover);
                auto mix = [&](float src, float dst) { return a > 0 ? (src * cover + dst * o.a * (1 - cover)) / a : 0; };
                o = {mix(c.r, o.r), mix(c.g, o.g), mix(c.b, o.b), a};
            }
    }
    void Outlined(const Shape& s, Rgba fill, float outline = 6) {
        Fill(s, kOutline, outline);
        Fill(s, fill);
    }
    bool Save(const std::string& path) const {
        std::vector<unsigned char> bytes;
        for (const Rgba& p : px_)
            for (float v : {p.r, p.g, p.b, p.a}) bytes.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255)));
        return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
    }
    static constexpr Rgba kOutline{0.13f, 0.15f, 0.22f, 1};

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kBlue{0.16f, 0.47f, 1, 1};
constexpr Rgba kRed{0.95f, 0.27f, 0.27f, 1};
constexpr Rgba kYellow{1, 0.8f, 0.15f, 1};
constexpr Rgba kGrey{0.55f, 0.6f, 0.68f, 1};
constexpr Rgba kDark{0.25f, 0.28f, 0.35f, 1};
constexpr Rgba kGreen{0.3f, 0.72f, 0.35f, 1};
constexpr Rgba kSkin{1, 0.84f, 0.7f, 1};

// Y grows downwards in pictures: small y is the top.
void VolleyLauncher(Canvas& c) {
    c.Outlined(Box({128, 200}, {90, 26}, 14), kGrey);                 // base
    c.Outlined(Capsule({95, 175}, {175, 85}, 34), kGreen);            // tube, raised
    c.Outlined(Circle({100, 190}, 30), kDark);                        // pivot wheel
    c.Outlined(Circle({200, 52}, 17), kYellow);                       // volley
    c.Outlined(Circle({228, 88}, 13), kYellow);
    c.Outlined(Circle({172, 28}, 12), kYellow);
}

void SlamContraption(Canvas& c) {
    c.Outlined(Box({128, 222}, {100, 18}, 8), kGrey);                 // ground plate
    c.Outlined(Box({60, 130}, {16, 86}, 6), kDark);                   // pillars
    c.Outlined(Box({196, 130}, {16, 86}, 6), kDark);
    c.Outlined(Box({128, 44}, {92, 16}, 8), kDark);                   // cross beam
    c.Outlined(Box({128, 126}, {58, 44}, 12), kRed);                  // the slamming block
    c.Outlined(Box({128, 72}, {10, 14}, 3), kGrey);                   // piston
    c.Outlined(Capsule({96, 188}, {160, 188}, 6), kYellow, 4);        // impact mark
}

void Truck(Canvas& c) {
    c.Outlined(Box({100, 120}, {80, 56}, 12), kBlue);                 // cargo box
    c.Outlined(Union({Box({205, 136}, {40, 40}, 14), Box({190, 160}, {55, 20}, 8)}), kRed);  // cab
    c.Fill(Box({214, 118}, {20, 16}, 6), {0.75f, 0.9f, 1, 1});        // window
    c.Outlined(Box({128, 180}, {115, 10}, 5), kDark);                 // chassis
    for (float x : {62.f, 118.f, 206.f}) {
        c.Outlined(Circle({x, 196}, 26), kDark);
        c.Fill(Circle({x, 196}, 10), kGrey);
    }
}

void Soldier(Canvas& c, float x, float y, float s) {
    c.Outlined(Box({x, y + 52 * s}, {28 * s, 40 * s}, 16 * s), kGreen);              // body
    c.Outlined(Circle({x, y}, 22 * s), kSkin);                                      // head
    c.Outlined(Box({x, y - 14 * s}, {26 * s, 12 * s}, 8 * s), {0.2f, 0.45f, 0.25f, 1});  // helmet
    c.Outlined(Capsule({x + 10 * s, y + 48 * s}, {x + 52 * s, y + 30 * s}, 7 * s), kDark);  // rifle
}

void SoldierSquad(Canvas& c) {
    Soldier(c, 64, 102, 0.85f);
    Soldier(c, 192, 102, 0.85f);
    Soldier(c, 128, 92, 1.0f);
}

void TutorialHand(Canvas& c) {
    // A hand pointing up with the index finger; the other fingers are curled
    // into the palm and drawn as separate outlined knuckles so it reads as a
    // pointer, and the thumb lies across the front.
    Shape palm = Union({
        Capsule({96, 34}, {96, 140}, 19),      // index finger
        Box({138, 184}, {56, 50}, 28),         // palm
        Box({140, 236}, {42, 22}, 8),          // wrist
    });
    c.Fill(palm, Canvas::kOutline, 7);
    c.Fill(palm, kWhite);
    for (V knuckle : {V{138, 130}, V{168, 138}, V{192, 150}}) c.Outlined(Capsule(knuckle, {knuckle.x, knuckle.y + 26}, 15), kWhite, 6);
    c.Outlined(Capsule({82, 196}, {140, 176}, 17), kWhite, 6);  // thumb across the palm
    c.Fill(Capsule({96, 34}, {96, 46}, 9), {0.88f, 0.9f, 0.96f, 1});  // nail
}

// Plain white rounded shapes that buttons, bars and panels tint.
void RoundedButton(Canvas& c) { c.Fill(Box({256, 128}, {250, 122}, 56), kWhite); }
void RoundedPanel(Canvas& c) { c.Fill(Box({256, 256}, {250, 250}, 60), kWhite); }
void RoundedBar(Canvas& c) { c.Fill(Box({256, 32}, {254, 30}, 30), kWhite); }

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "content/ui/pictures";
    struct Job {
        const char* name;
        int w, h;
        void (*draw)(Canvas&);
    };
    const Job jobs[] = {
        {"volley_launcher.png", 256, 256, VolleyLauncher},
        {"slam_contraption.png", 256, 256, SlamContraption},
        {"truck.png", 256, 256, Truck},
        {"soldier_squad.png", 256, 256, SoldierSquad},
        {"tutorial_hand.png", 256, 256, TutorialHand},
        {"button.png", 512, 256, RoundedButton},
        {"panel.png", 512, 512, RoundedPanel},
        {"bar.png", 512, 64, RoundedBar},
    };
    int failures = 0;
    for (const Job& job : jobs) {
        Canvas canvas(job.w, job.h);
        job.draw(canvas);
        std::string path = folder + "/" + job.name;
        if (!canvas.Save(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
