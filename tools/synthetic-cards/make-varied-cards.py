#!/usr/bin/python3
"""Makes synthetic identity-card pictures that vary what real cards and their copies vary.

make-cards.py draws every card with one font, one size and one layout, so an engine tuned on it
may have learnt that one card. This generator draws each card afresh on a 1,000 px wide card:

  fonts    Noto Sans CJK (regular, bold), Noto Serif CJK, WenQuanYi Micro Hei and Zen Hei,
           AR PL UMing and AR PL SungtiL (Debian's fonts-noto-cjk, fonts-wqy-*, fonts-arphic-*);
           the name at 36 to 48 px, the other fields at 28 to 34 px, the number in OCR-B or in
           the card's font
  layout   rows, label and value columns moved by a few pixels, the labels' two characters set
           apart by one to three spaces' width
  names    2 to 4 characters (compound surnames included) and a few with a middle dot
  ground   pale waves in blue, pink or green, a plain tint or a gradient

and then makes of it one picture per level:

  clean   the card alone, PNG
  grey    a black-and-white copy of the card: photocopier contrast, toner specks, now and then a
          halftone screen, PNG or JPEG
  scan    the card on a flatbed scanner at 150 to 300 dpi, colour or grey, turned up to 2 degrees
  a4      the page offices file: front and back of the card on one A4 copy at 150 to 200 dpi,
          mostly grey, sometimes skewed, with a line of text printed above
  screen  a screenshot of a page that shows the card among other writing
  small   the card at 500 x 316, turned by 0, 90, 180 or 270 degrees, JPEG q30 to q80
  photo   a phone photograph (as make-cards.py's hard level)

usage:
  make-varied-cards.py OUT [--count N] [--seed S] [--levels clean,grey,...]
      writes OUT/<level>/NNN.png|jpg and OUT/truth.tsv (the columns of make-cards.py, then
      the font of the name and the turn in degrees)
  make-varied-cards.py OUT --traps [--count N] [--seed S]
      writes OUT/traps/NNN.*: A4 pages with two different fronts, pages with only the back, and
      make-cards.py's traps

Tune on any seed but the held-out one (2029), and report on that.
"""

import argparse
import importlib.util
import io
import math
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageOps

_HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("make_cards", os.path.join(_HERE, "make-cards.py"))
base = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(base)

CARD_W, CARD_H = 1000, 631
NOTO = "/usr/share/fonts/opentype/noto/"
FONTS = [  # (name, file, index)
    ("noto-sans", NOTO + "NotoSansCJK-Regular.ttc", 2),
    ("noto-sans-bold", NOTO + "NotoSansCJK-Bold.ttc", 2),
    ("noto-serif", NOTO + "NotoSerifCJK-Regular.ttc", 2),
    ("wqy-microhei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0),
    ("wqy-zenhei", "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0),
    ("ar-uming", "/usr/share/fonts/truetype/arphic/uming.ttc", 0),
    ("ar-sungti", "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", 0),
]
LEVELS = ["clean", "grey", "scan", "a4", "screen", "small", "photo"]
DOT_NAMES = ["买买提", "阿依古丽", "吐尔逊", "热合曼", "艾力", "努尔", "帕提古丽", "阿不都", "迪丽",
             "古丽", "扎西", "阿布拉"]
LABEL_BLUES = [(40, 110, 190), (30, 90, 170), (60, 130, 200), (45, 100, 160)]


def font(spec, size):
    _, path, index = spec
    return ImageFont.truetype(path, size, index=index)


def has_glyphs(spec, text):
    """False when the font draws any character of `text` as its missing-glyph box."""
    f = font(spec, 40)
    missing = f.getmask("\uffff").getbbox()
    box = f.getmask("\uffff")
    for c in text:
        mask = f.getmask(c)
        if mask.size == box.size and bytes(mask) == bytes(box) and mask.getbbox() == missing:
            return False
    return True


def make_identity(rng):
    identity = base.make_identity(rng, force_x=rng.random() < 0.1)
    roll = rng.random()
    if roll < 0.08:
        identity["name"] = rng.choice(DOT_NAMES) + "·" + rng.choice(DOT_NAMES)
        identity["kind"] = "dotted"
    elif roll < 0.2:
        identity["name"] = rng.choice(base.COMPOUND_SURNAMES) + "".join(
            rng.choice(base.GIVEN) for _ in range(rng.randint(1, 2)))
        identity["kind"] = "compound"
    return identity


def ground(rng):
    """The card's printed ground: pale waves, a tint or a gradient."""
    y, x = np.mgrid[0:CARD_H, 0:CARD_W].astype(np.float32)
    tint = rng.choice([(226, 236, 244), (242, 232, 234), (230, 240, 232), (238, 238, 236)])
    kind = rng.choice(["waves", "waves", "tint", "gradient"])
    if kind == "waves":
        period = rng.uniform(15, 35)
        phase = rng.random() * 6.28
        f = (np.sin(x / period + phase) * np.sin(y / (period * 1.4)) +
             np.sin((x + y) / (period * 2))) * rng.uniform(3, 8)
    elif kind == "gradient":
        f = (x / CARD_W - 0.5) * rng.uniform(8, 20) + (y / CARD_H - 0.5) * rng.uniform(-10, 10)
    else:
        f = np.zeros_like(x)
    arr = np.stack([tint[0] + f * 0.6, tint[1] + f * 0.4, tint[2] + f * 0.2], axis=-1)
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def spaced(label, gap):
    """A two-character label set apart by `gap` spaces; longer labels stay as they are."""
    return label[0] + " " * gap + label[1] if len(label) == 2 else label


def draw_front(identity, rng, spec):
    """The card's front and its rounded mask; `spec` is the name's font."""
    s = CARD_W / 856.0
    card = ground(rng)
    d = ImageDraw.Draw(card)
    label_spec = rng.choice([FONTS[0], FONTS[3], FONTS[4], spec])
    value_spec = rng.choice([spec, FONTS[0], FONTS[3]])
    label_font = font(label_spec, rng.randint(24, 30))
    value_font = font(value_spec, rng.randint(28, 34))
    name_size = rng.randint(36, 48)
    name_font = font(spec, name_size)
    number_font = (ImageFont.truetype(base.OCR_B_FONT, rng.randint(38, 44)) if rng.random() < 0.7
                   else font(value_spec, rng.randint(36, 42)))
    blue = rng.choice(LABEL_BLUES)
    ink = (rng.randint(0, 30),) * 3
    gap = rng.randint(1, 3)
    dx = lambda v: v * s + rng.uniform(-6, 6)
    label_x = dx(56)
    value_x = dx(150)
    rows = [dy * s + rng.uniform(-6, 6) for dy in (66, 138, 206, 274, 446)]

    # The portrait.
    px, py = dx(560), rows[0] - 2
    d.rounded_rectangle([px, py, px + 240 * s, py + 316 * s], radius=8, fill=(200, 202, 206))
    d.ellipse([px + 70 * s, py + 46 * s, px + 170 * s, py + 166 * s], fill=(150, 152, 158))
    d.rounded_rectangle([px + 32 * s, py + 176 * s, px + 208 * s, py + 316 * s], radius=60,
                        fill=(150, 152, 158))

    def label(x, y, text):
        d.text((x, y), text, font=label_font, fill=blue)

    def value(x, y, text, f=value_font):
        # Values stand on the label's line: their ink's middle on the label's middle.
        lb = label_font.getbbox("姓")
        vb = f.getbbox("国")
        d.text((x, y + (lb[1] + lb[3]) / 2 - (vb[1] + vb[3]) / 2), text, font=f, fill=ink)

    label(label_x, rows[0], spaced("姓名", gap))
    value(value_x, rows[0], identity["name"], name_font)
    label(label_x, rows[1], spaced("性别", gap))
    value(value_x, rows[1], identity["sex"])
    ethnic_x = dx(258)
    label(ethnic_x, rows[1], spaced("民族", gap))
    value(ethnic_x + label_font.getlength(spaced("民族", gap)) + 22 * s, rows[1],
          identity["ethnicity"])
    year, month, day = identity["birth"]
    label(label_x, rows[2], spaced("出生", gap))
    x = value_x
    for part, word in ((f"{year}", "年"), (f"{month}", "月"), (f"{day}", "日")):
        value(x, rows[2], part)
        x += value_font.getlength(part) + 8
        label(x, rows[2], word)
        x += label_font.getlength(word) + 10
    label(label_x, rows[3], spaced("住址", gap))
    address = identity["address"]
    per_line = max(8, int((dx(560) - value_x - 20) // value_font.getlength("国")))
    line_step = value_font.size * rng.uniform(1.3, 1.5)
    for i in range(0, min(len(address), 3 * per_line), per_line):
        value(value_x, rows[3] + (i // per_line) * line_step, address[i:i + per_line])
    label(label_x, rows[4], "公民身份号码")
    number_x = label_x + label_font.getlength("公民身份号码") + rng.uniform(30, 60)
    value(number_x, rows[4], identity["number"], number_font)
    identity["number_in_font"] = number_font.getname()[0]
    identity["name_px"] = name_size

    mask = Image.new("L", (CARD_W, CARD_H), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, CARD_W - 1, CARD_H - 1], radius=38, fill=255)
    return card, mask


def draw_back(rng):
    """The card's back: the emblem, the card's title, the issuer and the validity."""
    card = ground(rng)
    d = ImageDraw.Draw(card)
    heading = font(FONTS[0], 58)
    small = font(FONTS[0], 28)
    d.ellipse([70, 50, 230, 210], outline=(190, 60, 50), width=10)
    d.ellipse([115, 95, 185, 165], fill=(200, 160, 60))
    d.text((300, 70), "中华人民共和国", font=font(FONTS[1], 46), fill=(30, 30, 30))
    d.text((330, 150), "居民身份证", font=heading, fill=(30, 30, 30))
    city = rng.choice(base.CITIES)
    year = rng.randint(2006, 2022)
    d.text((120, 420), "签发机关", font=small, fill=(40, 110, 190))
    d.text((290, 418), city[:3] + "公安局" + city[3:], font=small, fill=(20, 20, 20))
    d.text((120, 490), "有效期限", font=small, fill=(40, 110, 190))
    d.text((290, 488), f"{year}.03.01-{year + 20}.03.01", font=small, fill=(20, 20, 20))
    mask = Image.new("L", (CARD_W, CARD_H), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, CARD_W - 1, CARD_H - 1], radius=38, fill=255)
    return card, mask


def with_rim(card, rng):
    """The card's cut edge, which a copier or a scanner shows as a thin grey line."""
    card = card.copy()
    rim = rng.randint(110, 180)
    ImageDraw.Draw(card).rounded_rectangle([0, 0, CARD_W - 1, CARD_H - 1], radius=38,
                                           outline=(rim, rim, rim), width=rng.randint(3, 6))
    return card


def on_white(card, mask):
    out = Image.new("RGB", card.size, (255, 255, 255))
    out.paste(card, (0, 0), mask)
    return out


def encode(img, rng, jpeg_share=0.5, quality=(70, 90)):
    buffer = io.BytesIO()
    if rng.random() < jpeg_share:
        img.save(buffer, "JPEG", quality=rng.randint(*quality))
        return buffer.getvalue(), ".jpg"
    img.save(buffer, "PNG")
    return buffer.getvalue(), ".png"


def copier(img, rng, halftone=None):
    """A black-and-white copy: grey, harder contrast, paper washed out, toner specks."""
    grey = ImageOps.grayscale(img)
    arr = np.asarray(grey).astype(np.float32)
    low, high = rng.uniform(30, 80), rng.uniform(180, 230)
    arr = np.clip((arr - low) * 255.0 / (high - low), 0, 255)
    arr = 255.0 * (arr / 255.0) ** rng.uniform(0.8, 1.4)
    gen = np.random.default_rng(rng.randint(0, 2**31))
    if halftone if halftone is not None else rng.random() < 0.3:
        # A dot screen: mid tones become patterns of dots, ink stays black.
        period = rng.choice([3, 4])
        y, x = np.mgrid[0:arr.shape[0], 0:arr.shape[1]]
        screen = ((np.sin(x * 2 * math.pi / period) * np.sin(y * 2 * math.pi / period)) + 1) * 127
        arr = np.where(arr > 200, 255.0, np.where(arr < 70, arr, np.where(arr > screen, 255.0, 40.0)))
    specks = gen.random(arr.shape) < rng.uniform(0.0005, 0.003)
    arr[specks] = gen.uniform(0, 90, int(specks.sum()))
    arr += gen.normal(0, rng.uniform(2, 6), arr.shape)
    out = Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "L")
    return out.filter(ImageFilter.GaussianBlur(rng.uniform(0.3, 0.8)))


def turned(img, mask, degrees):
    """The card turned by `degrees` round its centre, on white, the frame grown to hold it."""
    rgba = img.convert("RGBA")
    rgba.putalpha(mask)
    rot = rgba.rotate(degrees, resample=Image.BICUBIC, expand=True)
    out = Image.new("RGB", rot.size, (255, 255, 255))
    out.paste(rot, (0, 0), rot)
    return out, rot.split()[3]


def scan(card, mask, rng):
    if rng.random() < 0.75:
        card = with_rim(card, rng)
    dpi = rng.randint(150, 300)
    width = int(round(85.6 / 25.4 * dpi))
    height = int(round(width * CARD_H / CARD_W))
    small = card.resize((width, height), Image.LANCZOS)
    small_mask = mask.resize((width, height), Image.LANCZOS)
    img, m = turned(small, small_mask, rng.uniform(-2, 2))
    margin = int(dpi * rng.uniform(0.1, 0.6))
    bed = Image.new("RGB", (img.width + 2 * margin, img.height + 2 * margin), (250, 250, 248))
    bed.paste(img, (margin + rng.randint(-margin // 2, margin // 2),
                    margin + rng.randint(-margin // 2, margin // 2)), m)
    if rng.random() < 0.4:
        bed = copier(bed, rng, halftone=False).convert("RGB")
    bed = bed.filter(ImageFilter.GaussianBlur(rng.uniform(0.3, 0.7)))
    return encode(bed, rng, jpeg_share=0.8, quality=(75, 92))


def a4_page(front, back, rng, grey_share=0.8):
    """Front and back of one card on an A4 copy."""
    dpi = rng.randint(150, 200)
    page_w, page_h = int(210 / 25.4 * dpi), int(297 / 25.4 * dpi)
    page = Image.new("RGB", (page_w, page_h), (255, 255, 255))
    d = ImageDraw.Draw(page)
    card_w = int(round(85.6 / 25.4 * dpi))
    card_h = int(round(card_w * CARD_H / CARD_W))
    x = (page_w - card_w) // 2 + rng.randint(-dpi // 3, dpi // 3)
    top = int(page_h * rng.uniform(0.12, 0.2))
    note = font(FONTS[0], max(18, dpi // 6))
    d.text((x, top - dpi // 2), rng.choice(["身份证复印件", "仅供办理入职手续使用，再次复印无效",
                                            "申请人身份证正反面复印件"]), font=note, fill=(0, 0, 0))
    y = top
    for card, mask in (front, back):
        if rng.random() < 0.75:
            card = with_rim(card, rng)
        small = card.resize((card_w, card_h), Image.LANCZOS)
        page.paste(small, (x, y), mask.resize((card_w, card_h), Image.LANCZOS))
        y += card_h + int(dpi * rng.uniform(0.4, 1.0))
    d.text((x, y), "签字：" + "  " * 6 + "日期：", font=note, fill=(0, 0, 0))
    img = page
    if rng.random() < grey_share:
        img = copier(page, rng).convert("RGB")
    if rng.random() < 0.4:
        img = img.rotate(rng.uniform(-3, 3), resample=Image.BICUBIC, expand=False,
                         fillcolor=(255, 255, 255))
    return encode(img, rng, jpeg_share=0.7, quality=(70, 90))


def screenshot(card, mask, rng):
    """A page on screen that shows the card among other writing."""
    w, h = rng.choice([(1366, 768), (1440, 900), (1920, 1080)])
    page = Image.new("RGB", (w, h), (246, 247, 249))
    d = ImageDraw.Draw(page)
    d.rectangle([0, 0, w, 56], fill=(52, 64, 84))
    ui = font(FONTS[0], 22)
    d.text((24, 14), "员工信息 Badge 12345", font=ui, fill=(240, 240, 240))
    card_w = rng.randint(420, min(720, w // 2))
    card_h = int(card_w * CARD_H / CARD_W)
    x, y = rng.randint(40, w - card_w - 420), rng.randint(90, h - card_h - 20)
    page.paste(card.resize((card_w, card_h), Image.LANCZOS), (x, y),
               mask.resize((card_w, card_h), Image.LANCZOS))
    tx = x + card_w + 40
    for i, text in enumerate(["证件类型：居民身份证", "Badge 2024-0131", "审核状态：待审核",
                              "上传时间 2024-05-12 10:31", "备注：请核对姓名"]):
        d.text((tx, y + 10 + i * 44), text, font=ui, fill=(40, 40, 40))
    return encode(page, rng, jpeg_share=0.0)


def small_turned(card, mask, rng):
    img = on_white(card, mask).resize((500, 316), Image.LANCZOS)
    turn = rng.choice([0, 90, 180, 270])
    if turn:
        img = img.rotate(turn, expand=True)
    buffer = io.BytesIO()
    img.save(buffer, "JPEG", quality=rng.randint(30, 80))
    return (buffer.getvalue(), ".jpg"), turn


def photo(card, mask, rng):
    small = card.resize((base.CARD_W, base.CARD_H), Image.LANCZOS)
    small_mask = mask.resize((base.CARD_W, base.CARD_H), Image.LANCZOS)
    return base.phone_photo([(small, small_mask)], rng)


def picture(level, front, back, rng):
    """(bytes, suffix, turn) of one card at one level."""
    card, mask = front
    if level == "clean":
        return (*encode(on_white(card, mask), rng, jpeg_share=0.0), 0)
    if level == "grey":
        return (*encode(copier(on_white(card, mask), rng), rng), 0)
    if level == "scan":
        return (*scan(card, mask, rng), 0)
    if level == "a4":
        return (*a4_page(front, back, rng), 0)
    if level == "screen":
        return (*screenshot(card, mask, rng), 0)
    if level == "small":
        data, turn = small_turned(card, mask, rng)
        return (*data, turn)
    return (*photo(card, mask, rng), 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=30)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--levels", default=",".join(LEVELS))
    parser.add_argument("--traps", action="store_true")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    levels = args.levels.split(",")
    for level in levels:
        if level not in LEVELS:
            sys.exit(f"make-varied-cards: unknown level {level}")
    os.makedirs(args.out, exist_ok=True)
    rows = []
    if args.traps:
        write_traps(args, rng, rows)
    else:
        for i in range(args.count):
            identity = make_identity(rng)
            usable = [f for f in FONTS if has_glyphs(f, identity["name"])]
            spec = rng.choice(usable or FONTS[:2])
            front = draw_front(identity, rng, spec)
            back = draw_back(rng)
            for level in levels:
                data, suffix, turn = picture(level, front, back, rng)
                rel = os.path.join(level, f"{i + 1:03d}{suffix}")
                os.makedirs(os.path.join(args.out, level), exist_ok=True)
                base._write(os.path.join(args.out, rel), data)
                year, month, day = identity["birth"]
                rows.append([rel, level, identity["number"], identity["name"], identity["kind"],
                             "1" if turn == 180 else "0", identity["sex"], identity["ethnicity"],
                             f"{year:04d}-{month:02d}-{day:02d}", identity["address"],
                             f"{spec[0]}@{identity['name_px']}", str(turn)])
    with open(os.path.join(args.out, "truth.tsv"), "w", encoding="utf-8") as f:
        f.write("file\tlevel\tnumber\tname\tkind\tupside_down\tsex\tethnicity\tbirth\taddress"
                "\tname_font\tturn\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def write_traps(args, rng, rows):
    os.makedirs(os.path.join(args.out, "traps"), exist_ok=True)
    old_fonts = base.Fonts()
    kinds = ["two-fronts-page", "back-page"] + base.TRAP_KINDS
    for i in range(args.count):
        kind = kinds[i % len(kinds)]
        if kind == "two-fronts-page":
            fronts = []
            for _ in range(2):
                identity = make_identity(rng)
                fronts.append(draw_front(identity, rng, rng.choice(FONTS[:5])))
            data, suffix = a4_page(fronts[0], fronts[1], rng)
        elif kind == "back-page":
            data, suffix = a4_page(draw_back(rng), draw_back(rng), rng)
        else:
            data, suffix = base.trap(kind, rng, old_fonts)
        rel = os.path.join("traps", f"{i + 1:03d}{suffix}")
        base._write(os.path.join(args.out, rel), data)
        rows.append([rel, "traps", "", "", kind, "0", "", "", "", "", "", "0"])


if __name__ == "__main__":
    main()
