// Path and clip objects of the engine and their services.
#include <algorithm>
#include <map>

#include "engine/eng_objects.h"
#include "vplat/fault.h"
#include "vplat/gdi/dc.h"

namespace vplat::eng {
namespace {

// The registry is allocated once and not deleted, so a Path destroyed during static teardown can
// still unregister itself.
Registry<PATHOBJ, Path>& paths() {
  static auto* r = new Registry<PATHOBJ, Path>;
  return *r;
}

Registry<CLIPOBJ, Clip>& clips() {
  static auto* r = new Registry<CLIPOBJ, Clip>;
  return *r;
}

// Paths a driver received and frees with EngDeletePath.
struct GivenPaths {
  // Guards the map; give_to_driver and take_for_delete both hold it.
  std::mutex m;
  // The key is the address of the po member inside the Path that the entry owns, so erasing an
  // entry also ends the object its key points to.
  std::map<const PATHOBJ*, std::unique_ptr<Path>> paths;
};

GivenPaths& given() {
  static auto* g = new GivenPaths;
  return *g;
}

}  // namespace

Path::Path(const gdi::DevicePath& path) {
  bool any_bezier = false;
  bool integers = true;
  bool first_point = true;
  ULONG curves = 0;
  for (const gdi::Figure& f : path.figures) {
    if (f.segments.empty()) continue;
    const std::size_t first_of_figure = points.size();
    Run run;
    run.flags = PD_BEGINSUBPATH;
    // A run keeps an index and not a pointer, because points may reallocate while it grows.
    // PATHOBJ_bEnum turns the index into an address once the vector is complete.
    run.first = points.size();
    points.push_back(gdi::to_pointfix(f.start));
    bool run_bezier = f.segments.front().bezier;
    if (run_bezier) run.flags |= PD_BEZIERS;
    for (const auto& s : f.segments) {
      // A run holds either lines or Beziers, so a change of kind closes it. A start point, two
      // lines and one Bezier in a closed figure give a first run of 3 points with PD_BEGINSUBPATH,
      // then a run of 3 points with PD_BEZIERS, PD_ENDSUBPATH and PD_CLOSEFIGURE.
      if (s.bezier != run_bezier) {
        run.count = points.size() - run.first;
        runs.push_back(run);
        run = Run{};
        run.first = points.size();
        run_bezier = s.bezier;
        run.flags = s.bezier ? PD_BEZIERS : 0;
      }
      if (s.bezier) {
        points.push_back(gdi::to_pointfix(s.c1));
        points.push_back(gdi::to_pointfix(s.c2));
        any_bezier = true;
      }
      points.push_back(gdi::to_pointfix(s.to));
      // Counts segments and not points: a line and a Bezier each add one.
      ++curves;
    }
    run.count = points.size() - run.first;
    runs.push_back(run);
    runs.back().flags |= PD_ENDSUBPATH | (f.closed ? PD_CLOSEFIGURE : 0);
    for (std::size_t i = first_of_figure; i < points.size(); ++i) {
      const POINTFIX& p = points[i];
      // The coordinates are 28.4 fixed point, so the low four bits are the fraction. The value 24
      // is 1.5 pixels, 24 & 15 is 8, and the path loses PO_ALL_INTEGERS.
      if ((p.x & 15) || (p.y & 15)) integers = false;
      // The bounds start at the first point and not at zero; otherwise a path far from the origin
      // would include the origin. Control points count too, so the bounds can be larger than the
      // curve itself.
      if (first_point) bounds = {p.x, p.y, p.x, p.y};
      first_point = false;
      bounds.xLeft = std::min(bounds.xLeft, p.x);
      bounds.yTop = std::min(bounds.yTop, p.y);
      bounds.xRight = std::max(bounds.xRight, p.x);
      bounds.yBottom = std::max(bounds.yBottom, p.y);
    }
  }
  po.fl = (any_bezier ? PO_BEZIERS : 0) | (path.ellipse ? PO_ELLIPSE : 0) | (integers ? PO_ALL_INTEGERS : 0);
  po.cCurves = curves;
  paths().add(&po, this);
}

// The nullptr_t argument sets this apart from a copy constructor. The copy registers its own po,
// and the enumeration position of the model is not carried over.
Path::Path(const Path& model, std::nullptr_t) : points(model.points), runs(model.runs), bounds(model.bounds) {
  po.fl = model.po.fl;
  po.cCurves = model.po.cCurves;
  paths().add(&po, this);
}

Path::~Path() { paths().remove(&po); }

Path* Path::of(const PATHOBJ* po) { return paths().find(po); }

PATHOBJ* Path::give_to_driver(std::unique_ptr<Path> p) {
  // Taken before the move below empties p. Moving the unique_ptr leaves the Path where it is, so
  // the address stays valid.
  PATHOBJ* po = &p->po;
  GivenPaths& g = given();
  std::lock_guard l(g.m);
  g.paths.emplace(po, std::move(p));
  return po;
}

// Ownership passes to the caller, so the Path is destroyed after the lock is released. A pointer
// that was not given to a driver yields null and nothing is freed.
std::unique_ptr<Path> Path::take_for_delete(PATHOBJ* po) {
  GivenPaths& g = given();
  std::lock_guard l(g.m);
  auto it = g.paths.find(po);
  if (it == g.paths.end()) return nullptr;
  auto p = std::move(it->second);
  g.paths.erase(it);
  return p;
}

std::shared_ptr<const BuiltClip> Clip::build(const gdi::Region* r, const RECTL& surface) {
  auto b = std::make_shared<BuiltClip>();
  // Without a region only the surface limits the drawing.
  b->region = r ? r->combine(gdi::Region(surface), RGN_AND) : gdi::Region(surface);
  b->bounds = b->region.bounds();
  b->digest = b->region.digest();
  b->rect_count = b->region.rect_count();
  return b;
}

Clip::Clip(std::shared_ptr<const BuiltClip> built, const RECTL* drawing) : built_(std::move(built)) {
  co.iMode = TC_RECTANGLES;
  co.rclBounds = built_->bounds;
  co.iUniq = built_->digest;
  const std::size_t n = built_->rect_count;
  // An empty region counts as FC_RECT, two to four rectangles as FC_RECT4, five or more as
  // FC_COMPLEX.
  co.iFComplexity = n <= 1 ? FC_RECT : (n <= 4 ? FC_RECT4 : FC_COMPLEX);
  // Trivial only for a drawing that lies inside one rectangle of the clip:
  // a shape that runs past the surface gets the surface as its clip.
  const gdi::Region& region = built_->region;
  // Without a drawing rectangle the clip is not trivial, even when it is a single rectangle; it is
  // then DC_RECT, or DC_COMPLEX from two rectangles on.
  if (drawing && !region.empty() && region.rect_inside_one(*drawing)) co.iDComplexity = DC_TRIVIAL;
  else co.iDComplexity = n <= 1 ? DC_RECT : DC_COMPLEX;
  clips().add(&co, this);
}

Clip::~Clip() { clips().remove(&co); }

const Path& Clip::path() const {
  // Each rectangle of the region as a closed sub-path; they never overlap,
  // so either fill rule gives the region back.
  std::call_once(built_->path_made, [b = built_.get()] {
    // The BuiltClip may be shared by several clips, so the path is made on first demand and once
    // for them together; concurrent callers wait for it. The reference returned lives as long as
    // the BuiltClip.
    gdi::DevicePath dp;
    for (const RECT& r : b->region.rects()) gdi::add_rectangle(dp, r.left, r.top, r.right, r.bottom);
    b->path = std::make_unique<const Path>(dp);
  });
  return *built_->path;
}

Clip* Clip::of(const CLIPOBJ* co) { return clips().find(co); }

}  // namespace vplat::eng

using namespace vplat::eng;

extern "C" {

void WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
  if (Path* p = Path::of(ppo)) p->next = 0;
}

BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
  Path* p = Path::of(ppo);
  if (!p || !ppd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (p->next >= p->runs.size()) {
    *ppd = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  // The last run is delivered together with FALSE, so a caller has to use ppd before it looks at
  // the result. Two runs give TRUE, then FALSE with data, then FALSE with a count of 0.
  const Path::Run& run = p->runs[p->next++];
  ppd->flags = run.flags;
  ppd->count = static_cast<ULONG>(run.count);
  // Points into the path's own vector, so it is valid only while the Path lives.
  ppd->pptfx = p->points.data() + run.first;
  return p->next < p->runs.size() ? TRUE : FALSE;
}

void WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx) {
  Path* p = Path::of(ppo);
  if (!prectfx) return;
  *prectfx = p ? p->bounds : RECTFX{0, 0, 0, 0};
}

// The returned unique_ptr is dropped at once, which destroys the Path.
void WINAPI EngDeletePath(PATHOBJ* ppo) { Path::take_for_delete(ppo); }

ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG iType, ULONG iDirection, ULONG cLimit) {
  Clip* c = Clip::of(pco);
  if (!c || iType != CT_RECTANGLES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0xFFFFFFFFu;
  }
  c->enum_rects = c->effective().rects();
  auto& r = c->enum_rects;
  // Bands come top-down with their rectangles left to right.
  if (iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP)
    std::stable_sort(r.begin(), r.end(), [](const RECTL& a, const RECTL& b) {
      // Within a band the larger left edge comes first.
      return a.top != b.top ? a.top < b.top : a.left > b.left;
    });
  // Comparing the top alone in a stable sort keeps the horizontal order made before. For
  // CD_LEFTUP, rectangles at (left, top) (0,0), (10,0), (0,5) first become (10,0), (0,0), (0,5)
  // and then (0,5), (10,0), (0,0).
  if (iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP)
    std::stable_sort(r.begin(), r.end(), [](const RECTL& a, const RECTL& b) { return a.top > b.top; });
  c->enum_next = 0;
  // More rectangles than cLimit give the same value as a failure, but the enumeration is ready and
  // CLIPOBJ_bEnum can run.
  return r.size() <= cLimit ? static_cast<ULONG>(r.size()) : 0xFFFFFFFFu;
}

BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pv) {
  Clip* c = Clip::of(pco);
  if (!c || !pv || cj < sizeof(ENUMRECTS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size check above leaves room for at least one rectangle, so a call always makes progress
  // while some remain. A buffer of 52 bytes holds (52 - 4) / 16 = 3.
  const std::size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
  auto* out = reinterpret_cast<ENUMRECTS*>(pv);
  std::size_t n = 0;
  while (n < room && c->enum_next < c->enum_rects.size()) out->arcl[n++] = c->enum_rects[c->enum_next++];
  out->c = static_cast<ULONG>(n);
  return c->enum_next < c->enum_rects.size() ? TRUE : FALSE;
}

PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
  VPLAT_FAIL_POINT("CLIPOBJ_ppoGetPath", ERROR_NOT_ENOUGH_MEMORY, nullptr);
  Clip* c = Clip::of(pco);
  if (!c) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The driver gets a copy of its own, because the clip's path is cached and shared. It goes back
  // through EngDeletePath.
  return Path::give_to_driver(std::make_unique<Path>(c->path(), nullptr));
}

}  // extern "C"
