// Player and items: "504/gfx.png", 36 x 36 frames, 49 frames in a 7 x 7
// sheet. The game draws every frame here three times larger.
//
//   0..3    the player walking, empty-handed (one step cycle)
//   7..10   the same steps with the arms raised, carrying an item overhead
//   11      winding up a throw: leaning back, arms stretched higher
//   14..17  the throwable items: apple, fish, pine cone, honey pot
//
// The player faces right (the game mirrors it for left); its feet rest on
// row 34, where the ledge's top edge lies in the game. An item is drawn 16
// rows above the player's centre when carried, so the raised hands meet at
// about row 8. Other frames stay empty.
#include <cmath>

#include "tools/assetgen/families.h"
#include "tools/assetgen/palette.h"
#include "tools/assetgen/shapes.h"

namespace assetgen {

namespace {

constexpr int kFrame = 36;
// The game shows each frame pixel three units wide, smoothed: details below
// a pixel and thin rims smear into blur, so the figure keeps to bold shapes
// with a rim of well over a pixel.
constexpr float kRim = 1.4f;   // outline width in frame pixels (4 on screen)
constexpr float kTau = 6.28318530718f;

const Color kSkin = Hex(0xFFD8B5);
const Color kSkinShade = Hex(0xE6A98E);
const Color kCoat = pal::kSkyDeep;
const Color kCoatLight = Hex(0x6FB3E0);
const Color kHat = pal::kCoral;
const Color kScarf = pal::kMint;
const Color kBoot = pal::kBarkDeep;

// A part with an ink rim and soft shading.
void Part(Canvas& c, const Shape& s, const Color& base, float bevel = 3.0f) {
  Fill(c, Grow(s, kRim), pal::kInk);
  Fill(c, s, Pillow(s, base, Mix(base, pal::kInk, 0.45f), bevel, 0.25f));
}

struct Pose {
  float step;      // 0..1 through the walk cycle
  bool carrying;   // arms raised
  bool windup;     // leaning back for a throw
};

Canvas Player(const Pose& p) {
  Canvas c(kFrame, kFrame);
  float a = p.step * kTau;
  float swing = std::sin(a);
  float bob = p.windup ? 0.6f : -std::fabs(std::sin(a)) * 0.8f + 0.4f;
  float lean = p.windup ? -1.6f : 0.4f;  // x shift of the upper body
  float hipY = 28.5f;
  float footY = 32.6f;
  // Legs (far leg first), feet as little boots.
  for (int side = 0; side < 2; ++side) {
    float s = side == 0 ? swing : -swing;
    float hx = 18.0f + (side == 0 ? -1.2f : 1.2f);
    float fx = 18.0f + s * 3.2f + (side == 0 ? -0.8f : 0.8f);
    float lift = std::max(0.0f, s) * 1.2f * (p.windup ? 0 : 1);
    if (p.windup) fx = 18.0f + (side == 0 ? -3.0f : 2.5f);
    Color leg = side == 0 ? Mix(kCoat, pal::kInk, 0.35f) : kCoat;
    Part(c, Capsule(hx, hipY + bob * 0.5f, fx, footY - 1.8f - lift, 1.5f), leg, 1.5f);
    Part(c, Ellipse(fx + 1.0f, footY - 0.9f - lift, 2.5f, 1.6f),
         side == 0 ? Mix(kBoot, pal::kInk, 0.3f) : kBoot, 1.2f);
  }
  float bodyX = 18.0f + lean * 0.5f, bodyY = 24.0f + bob;
  float headX = 18.5f + lean, headY = 13.5f + bob;
  // Arms: the far arm behind the body, the near arm in front.
  auto arm = [&](int side) {
    float sx = bodyX + (side == 0 ? -2.5f : 2.5f), sy = bodyY - 3.5f;
    float hx, hy;
    if (p.windup) {
      hx = headX + (side == 0 ? -6.5f : 4.5f) - 1.5f;
      hy = 4.0f + bob;
    } else if (p.carrying) {
      hx = headX + (side == 0 ? -7.5f : 7.0f);
      hy = 7.5f + bob * 0.5f;
    } else {
      float s = side == 0 ? -swing : swing;
      hx = sx + s * 3.0f + 0.5f;
      hy = sy + 6.0f;
    }
    Color sleeve = side == 0 ? Mix(kCoat, pal::kInk, 0.35f) : kCoatLight;
    Part(c, Capsule(sx, sy, hx, hy, 1.5f), sleeve, 1.5f);
    Part(c, Circle(hx, hy, 1.7f), side == 0 ? kSkinShade : kSkin, 1.2f);
  };
  arm(0);
  if (p.carrying) arm(1);  // both hands up behind the head
  // Coat: a rounded bell shape.
  Shape coat = Union(RoundRect(bodyX, bodyY + 0.5f, 5.2f, 5.2f, 3.5f),
                     RoundRect(bodyX, bodyY + 3.0f, 6.0f, 2.8f, 2.2f));
  Part(c, coat, kCoat, 3.5f);
  // Buttons.
  Fill(c, Circle(bodyX + 2.2f, bodyY + 0.3f, 0.95f), pal::kCream);
  Fill(c, Circle(bodyX + 2.2f, bodyY + 3.3f, 0.95f), pal::kCream);
  // Head, scarf, hat.
  Shape head = Circle(headX, headY, 6.6f);
  Part(c, head, kSkin, 4.0f);
  Fill(c, Circle(headX + 3.0f, headY + 3.4f, 1.4f), WithAlpha(pal::kRose, 0.75f));  // cheek
  Fill(c, Ellipse(headX + 3.2f, headY + 1.0f, 1.2f, 1.6f), pal::kInk);              // eye
  Fill(c, Circle(headX + 3.6f, headY + 0.4f, 0.5f), pal::kWhite);
  // Scarf: a band at the neck with a tail blowing back.
  float tailSwing = std::sin(a * 2) * 0.8f;
  Part(c, Capsule(headX - 5.0f, headY + 6.8f, headX - 9.0f, headY + 8.5f + tailSwing, 1.4f), kScarf,
       1.2f);
  Part(c, Capsule(headX - 4.0f, headY + 6.3f, headX + 4.0f, headY + 6.3f, 1.6f), kScarf, 1.4f);
  // Knitted hat with a pompom.
  Shape hat = Intersect(Circle(headX - 0.3f, headY - 1.2f, 7.0f),
                        RoundRect(headX, headY - 7.5f, 8.0f, 5.0f, 0.5f));
  Part(c, hat, kHat, 2.5f);
  Part(c, Capsule(headX - 6.6f, headY - 2.6f, headX + 6.2f, headY - 2.6f, 1.0f),
       Mix(kHat, pal::kCream, 0.35f), 1.0f);
  Part(c, Circle(headX - 2.5f, headY - 8.4f, 1.9f), pal::kCream, 1.5f);
  if (!p.carrying) arm(1);
  return c;
}

// --------------------------------------------------------------- items --

Canvas Apple() {
  Canvas c(kFrame, kFrame);
  Shape body = SmoothUnion(Circle(15.5f, 19.0f, 6.2f), Circle(20.5f, 19.0f, 6.2f), 2.0f);
  Part(c, body, Hex(0xE9574B), 5.0f);
  Part(c, Capsule(18.0f, 13.5f, 19.0f, 9.5f, 0.7f), pal::kBark, 1.0f);
  Shape leaf = Transformed(Ellipse(0, 0, 3.2f, 1.6f),
                           Affine::Rotate(-25).Then(Affine::Translate(21.8f, 10.6f)));
  Part(c, leaf, pal::kLeaf, 1.5f);
  return c;
}

Canvas Fish() {
  Canvas c(kFrame, kFrame);
  Shape tail = Polygon({8.5f, 18.0f, 3.5f, 12.5f, 3.5f, 23.5f});
  Part(c, Grow(tail, 0.6f), Hex(0x5FA8D8), 1.5f);
  Shape body = Ellipse(18.5f, 18.0f, 10.5f, 5.8f);
  Part(c, body, Hex(0x8CCBEF), 4.0f);
  Shape fin = Polygon({16.0f, 12.8f, 21.0f, 12.8f, 17.0f, 9.2f});
  Part(c, Grow(fin, 0.4f), Hex(0x5FA8D8), 1.0f);
  Fill(c, Outline(Circle(23.0f, 18.0f, 4.0f), 0.7f), WithAlpha(pal::kInkSoft, 0.6f));  // gill
  Fill(c, Circle(25.5f, 16.6f, 1.2f), pal::kInk);
  Fill(c, Circle(25.9f, 16.2f, 0.4f), pal::kWhite);
  return c;
}

Canvas PineCone() {
  Canvas c(kFrame, kFrame);
  Shape body = Ellipse(18.0f, 19.0f, 6.8f, 9.2f);
  Part(c, body, Hex(0xB07A4E), 4.0f);
  // Rows of scales: little arcs that shrink toward the tip.
  for (int row = 0; row < 5; ++row) {
    float y = 12.5f + row * 3.2f;
    float half = 5.8f - std::fabs(row - 2.2f) * 1.0f;
    int n = row % 2 ? 3 : 2;
    for (int k = 0; k < n; ++k) {
      float x = 18.0f - half + (2 * half) * (n == 1 ? 0.5f : float(k) / (n - 1));
      if (n == 2) x = 18.0f + (k ? 2.2f : -2.2f);
      Shape scale = Intersect(Circle(x, y, 2.6f), RoundRect(x, y + 1.4f, 3.0f, 1.6f, 0.5f));
      Fill(c, Intersect(scale, body), Hex(0xD9A070));
      Fill(c, Intersect(Outline(Circle(x, y, 2.6f), 0.6f),
                        Intersect(RoundRect(x, y + 1.6f, 3.0f, 1.4f, 0.2f), body)),
           Hex(0x6E4632));
    }
  }
  Part(c, Capsule(18.0f, 10.2f, 18.5f, 7.5f, 0.8f), pal::kBarkDeep, 1.0f);
  return c;
}

Canvas HoneyPot() {
  Canvas c(kFrame, kFrame);
  Shape pot = SmoothUnion(Ellipse(18.0f, 21.0f, 8.0f, 7.0f), RoundRect(18.0f, 14.5f, 5.5f, 2.5f, 1.0f),
                          1.5f);
  Part(c, pot, pal::kHoney, 5.0f);
  Part(c, RoundRect(18.0f, 12.0f, 7.0f, 1.6f, 1.4f), pal::kHoneyDeep, 1.2f);
  // A honey drip over the rim, and a label band.
  Shape drip = Union(Capsule(14.0f, 13.0f, 14.0f, 16.5f, 1.3f), Capsule(21.5f, 13.0f, 21.5f, 15.0f, 1.1f));
  Fill(c, drip, Hex(0xF4A623));
  Fill(c, Intersect(RoundRect(18.0f, 21.5f, 9.0f, 2.2f, 0.5f), pot), WithAlpha(pal::kCream, 0.9f));
  Fill(c, Heart(18.0f, 21.6f, 1.6f), pal::kCoral);
  return c;
}

}  // namespace

bool MakePlayer(Output& out) {
  std::vector<Canvas> frames(49, Canvas(kFrame, kFrame));
  for (int i = 0; i < 4; ++i) {
    frames[i] = Player(Pose{i / 4.0f, false, false});
    frames[7 + i] = Player(Pose{i / 4.0f, true, false});
  }
  frames[11] = Player(Pose{0.0f, true, true});
  frames[14] = Apple();
  frames[15] = Fish();
  frames[16] = PineCone();
  frames[17] = HoneyPot();
  return out.WritePng("504/gfx.png", AssembleSheet(frames, 7));
}

}  // namespace assetgen
