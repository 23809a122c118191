#!/usr/bin/python3
"""Makes photographs of synthetic identity cards (front side) with a ground-truth file.

Each card picture ends, after the picture data, in a line "FAKE-ID:<number>:<name>" that the
stand-in service (tools/fake-ocr-server) answers with; viewers and the offline engine ignore it
(--no-fake-id leaves it out).

Every person, their name and number are invented: the numbers pass the MOD 11-2 check but the
people do not exist. Each identity is drawn once and photographed at every chosen level:

  clean  the card alone as PNG
  mild   rotation up to 3 degrees, corners moved up to 1.5 %, grey border, blur, JPEG q70
  hard   a phone photograph: 1 to 3 megapixels, the card seen 10 to 25 degrees off square and
         turned up to 15 degrees, on wood, paper or a keyboard, with its shadow, uneven light,
         glare on the laminate in most shots, blur, noise, JPEG q60 to q85

usage:
  make-cards.py OUT [--count N] [--seed S] [--levels clean,mild,hard] [--names A,B,...]
                [--upside-down FRACTION]
      writes OUT/<level>/NNN.png|jpg and OUT/truth.tsv
  make-cards.py OUT --persons [--count N] [--level mild] ...
      writes one folder per person, OUT/personNNN/身份证正面.jpg and 人脸.jpg, and OUT/truth.tsv
  make-cards.py OUT --traps [--count N] [--seed S]
      writes OUT/traps/NNN.jpg, pictures that must not rename anything: two cards side by side,
      a card with a label word, 男/女 or an ethnic group in the name's place, card-shaped
      things and pages that carry a valid number without the card's labels, a card whose printed
      birth date is not the number's

truth.tsv columns: file, level, number, name, kind (common, uncommon, outside-gbk, named, or the
trap: two-cards, card-word-name, unlabelled-card, page, birth-disagrees), upside_down, sex, ethnicity, birth
(YYYY-MM-DD), address.
Needs Debian's python3-pil, python3-numpy, fonts-noto-cjk and fonts-ocr-b.
"""

import argparse
import io
import math
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_BOLD_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SC_INDEX = 2
OCR_B_FONT = "/usr/share/fonts/opentype/ocr-b/OCRB.otf"

CARD_W, CARD_H = 856, 540
LABEL_X, VALUE_X = 56, 150
LABEL_COLOUR = (40, 110, 190)
INK = (20, 20, 24)

SURNAMES = list(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
    "苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛"
    "郝龚邵万钱严覃武戴莫孔")
COMPOUND_SURNAMES = ["欧阳", "司马", "上官", "诸葛", "东方", "慕容"]
GIVEN = list(
    "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红建国文辉鹏飞宇浩然子轩梓涵欣怡"
    "雨佳思琪博文俊志海波晓东丹宁春梅立新晨阳一鸣嘉怡天佑雅婷家豪睿泽诗雨瑞梦洁凯乐颖慧琳")
UNCOMMON_GBK = list("堃赟翀晗喆昇玥珺瑄琇")
OUTSIDE_GBK = ["䶮", "𬌗", "𫖯", "𬍛", "𬀩", "𬱖", "𬘡"]
REGIONS = ["110105", "110108", "310104", "320583", "330106", "440304", "440106", "510107",
           "420111", "370202", "610113", "500103", "350203", "210102", "430104", "120101"]
STREETS = ["建设路", "人民大道", "中山北路", "解放街", "和平里", "文化路", "新华街", "光明路"]
ETHNIC_GROUPS = [
    "汉", "蒙古", "回", "藏", "维吾尔", "苗", "彝", "壮", "布依", "朝鲜", "满", "侗", "瑶", "白",
    "土家", "哈尼", "哈萨克", "傣", "黎", "傈僳", "佤", "畲", "高山", "拉祜", "水", "东乡", "纳西",
    "景颇", "柯尔克孜", "土", "达斡尔", "仫佬", "羌", "布朗", "撒拉", "毛南", "仡佬", "锡伯", "阿昌",
    "普米", "塔吉克", "怒", "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安", "裕固", "京", "塔塔尔",
    "独龙", "鄂伦春", "赫哲", "门巴", "珞巴", "基诺"]
CARD_WORDS = ["男", "女", "姓名", "性别", "民族", "出生", "住址", "公民身份号码", "汉", "汉族", "回族",
              "蒙古族", "号码", "身份"]
CITIES = ["北京市朝阳区", "上海市徐汇区", "广州市天河区", "成都市武侯区", "杭州市西湖区",
          "武汉市洪山区", "青岛市市南区", "西安市雁塔区"]


def check_character(first17):
    weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
    return "10X98765432"[sum(int(d) * w for d, w in zip(first17, weights)) % 11]


def make_identity(rng, force_x=False):
    kind = "common"
    surname = rng.choice(COMPOUND_SURNAMES) if rng.random() < 0.06 else rng.choice(SURNAMES)
    length = rng.choices([2, 3, 4], weights=[24, 64, 12])[0]
    given_len = max(1, length - len(surname))
    given = [rng.choice(GIVEN) for _ in range(given_len)]
    roll = rng.random()
    if roll < 0.05:
        given[-1] = rng.choice(OUTSIDE_GBK)
        kind = "outside-gbk"
    elif roll < 0.13:
        given[-1] = rng.choice(UNCOMMON_GBK)
        kind = "uncommon"
    name = surname + "".join(given)
    for _ in range(1000):
        year = rng.randint(1950, 2009)
        month = rng.randint(1, 12)
        day = rng.randint(1, 28)
        sequence = rng.randint(1, 999)
        first17 = f"{rng.choice(REGIONS)}{year:04d}{month:02d}{day:02d}{sequence:03d}"
        number = first17 + check_character(first17)
        if force_x == number.endswith("X"):
            break
    sex = "男" if sequence % 2 else "女"
    address = rng.choice(CITIES) + rng.choice(STREETS) + f"{rng.randint(1, 300)}号"
    if rng.random() < 0.5:
        address += f"{rng.randint(1, 30)}栋{rng.randint(1, 6)}单元{rng.randint(101, 2802)}室"
    ethnicity = "汉" if rng.random() < 0.6 else rng.choice(ETHNIC_GROUPS)
    return {"name": name, "number": number, "kind": kind, "sex": sex, "ethnicity": ethnicity,
            "birth": (year, month, day), "address": address}


class Fonts:
    def __init__(self):
        self.label = ImageFont.truetype(CJK_FONT, 24, index=CJK_SC_INDEX)
        self.value = ImageFont.truetype(CJK_FONT, 28, index=CJK_SC_INDEX)
        self.name = ImageFont.truetype(CJK_FONT, 34, index=CJK_SC_INDEX)
        self.name_bold = ImageFont.truetype(CJK_BOLD_FONT, 34, index=CJK_SC_INDEX)
        self.number = ImageFont.truetype(OCR_B_FONT, 34)


def card_background(rng):
    y, x = np.mgrid[0:CARD_H, 0:CARD_W].astype(np.float32)
    phase = rng.random() * 6.28
    waves = (np.sin(x / 23.0 + phase) * np.sin(y / 31.0) + np.sin((x + y) / 47.0)) * 5.0
    base = np.stack([232 + waves * 0.6, 238 + waves * 0.4, 240 + waves * 0.2], axis=-1)
    return Image.fromarray(np.clip(base, 0, 255).astype(np.uint8), "RGB")


def draw_card(identity, fonts, rng, labels=True):
    """The card's front; without `labels`, a card-shaped thing that carries the same text."""
    card = card_background(rng)
    d = ImageDraw.Draw(card)
    d.rounded_rectangle([560, 64, 800, 380], radius=6, fill=(200, 202, 206))
    d.ellipse([630, 110, 730, 230], fill=(150, 152, 158))
    d.rounded_rectangle([592, 240, 768, 380], radius=60, fill=(150, 152, 158))

    def label(y, text, x=LABEL_X):
        if labels:
            d.text((x, y), text, font=fonts.label, fill=LABEL_COLOUR)

    name_font = fonts.name_bold if rng.random() < 0.5 else fonts.name
    label(66, "姓  名")
    d.text((VALUE_X, 60), identity["name"], font=name_font, fill=INK)
    label(138, "性  别")
    d.text((VALUE_X, 134), identity["sex"], font=fonts.value, fill=INK)
    label(138, "民  族", x=258)
    d.text((348, 134), identity["ethnicity"], font=fonts.value, fill=INK)
    year, month, day = identity["birth"]
    label(206, "出  生")
    d.text((VALUE_X, 202), f"{year}", font=fonts.value, fill=INK)
    label(206, "年", x=VALUE_X + 78)
    d.text((VALUE_X + 118, 202), f"{month}", font=fonts.value, fill=INK)
    label(206, "月", x=VALUE_X + 156)
    d.text((VALUE_X + 196, 202), f"{day}", font=fonts.value, fill=INK)
    label(206, "日", x=VALUE_X + 234)
    label(274, "住  址")
    address = identity["address"]
    for i in range(0, min(len(address), 36), 12):
        d.text((VALUE_X, 270 + (i // 12) * 40), address[i:i + 12], font=fonts.value, fill=INK)
    label(446, "公民身份号码")
    d.text((284, 440), identity["number"], font=fonts.number, fill=INK)

    mask = Image.new("L", (CARD_W, CARD_H), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, CARD_W - 1, CARD_H - 1], radius=32, fill=255)
    return card, mask


def homography(src, dst):
    """Coefficients that PIL's PERSPECTIVE transform needs: output point -> input point."""
    rows, rhs = [], []
    for (x, y), (u, v) in zip(dst, src):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        rhs += [u, v]
    return np.linalg.solve(np.array(rows, float), np.array(rhs, float)).tolist()


def place_card(card, mask, backdrop, centre, scale, angle_deg, jitter, rng):
    """Draws the card onto the backdrop; returns the picture and the card's corners in it."""
    w, h = CARD_W * scale, CARD_H * scale
    a = math.radians(angle_deg)
    corners = []
    for cx, cy in [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]:
        x = centre[0] + cx * math.cos(a) - cy * math.sin(a) + rng.uniform(-jitter, jitter) * w
        y = centre[1] + cx * math.sin(a) + cy * math.cos(a) + rng.uniform(-jitter, jitter) * h
        corners.append((x, y))
    src = [(0, 0), (CARD_W, 0), (CARD_W, CARD_H), (0, CARD_H)]
    coeffs = homography(src, corners)
    size = backdrop.size
    warped = card.transform(size, Image.PERSPECTIVE, coeffs, Image.BICUBIC)
    warped_mask = mask.transform(size, Image.PERSPECTIVE, coeffs, Image.BILINEAR)
    out = backdrop.copy()
    out.paste(warped, (0, 0), warped_mask)
    return out, corners


def uneven_light(img, rng):
    w, h = img.size
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    angle = rng.random() * 6.28
    gradient = 0.75 + 0.25 * ((x / w) * math.cos(angle) + (y / h) * math.sin(angle) + 1) / 2
    bx, by = rng.random() * w, rng.random() * h
    blob = 1 + 0.25 * np.exp(-(((x - bx) ** 2 + (y - by) ** 2) / (2 * (0.25 * w) ** 2)))
    arr = np.asarray(img).astype(np.float32) * (gradient * blob)[..., None]
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def add_noise(img, sigma, rng):
    arr = np.asarray(img).astype(np.float32)
    arr += np.random.default_rng(rng.randint(0, 2**31)).normal(0, sigma, arr.shape)
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


def jpeg(img, quality):
    buffer = io.BytesIO()
    img.save(buffer, "JPEG", quality=quality)
    return buffer.getvalue()


def photograph(card, mask, level, rng):
    """The picture of one card at one level: (encoded bytes, suffix)."""
    if level == "clean":
        out = Image.new("RGB", card.size, (255, 255, 255))
        out.paste(card, (0, 0), mask)
        buffer = io.BytesIO()
        out.save(buffer, "PNG")
        return buffer.getvalue(), ".png"
    if level == "mild":
        grey = rng.randint(90, 160)
        backdrop = Image.new("RGB", (CARD_W + 80, CARD_H + 80), (grey, grey, grey))
        img, _ = place_card(card, mask, backdrop, (backdrop.width / 2, backdrop.height / 2), 1.0,
                            rng.uniform(-3, 3), 0.015, rng)
        img = img.filter(ImageFilter.GaussianBlur(1.0))
        return jpeg(img, 70), ".jpg"
    return phone_photo([(card, mask)], rng)


def wood_backdrop(size, rng):
    w, h = size
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    gen = np.random.default_rng(rng.randint(0, 2**31))
    wobble = np.kron(gen.normal(0, 1, (h // 64 + 1, w // 64 + 1)), np.ones((64, 64)))[:h, :w]
    period = rng.uniform(9, 20)
    grain = np.sin((y + 14 * wobble + 0.02 * x) / period) * 0.5 + 0.5
    base = np.array([rng.randint(120, 175), rng.randint(75, 115), rng.randint(35, 70)], float)
    img = base * (0.8 + 0.3 * grain[..., None]) + gen.normal(0, 4, (h, w, 1))
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")


def paper_backdrop(size, rng):
    w, h = size
    level = rng.randint(200, 238)
    img = Image.new("RGB", size, (level, level, level - rng.randint(0, 8)))
    d = ImageDraw.Draw(img)
    # Printed lines of a form or a letter under the card.
    top = rng.randint(20, 80)
    for y in range(top, h, rng.randint(28, 44)):
        x = rng.randint(20, 80)
        while x < w - 60:
            length = rng.randint(20, 160)
            grey = rng.randint(90, 150)
            d.rectangle([x, y, x + length, y + rng.randint(3, 6)], fill=(grey, grey, grey))
            x += length + rng.randint(8, 30)
    return add_noise(img.filter(ImageFilter.GaussianBlur(1.2)), 3, rng)


def keyboard_backdrop(size, rng):
    w, h = size
    dark = rng.randint(25, 60)
    img = Image.new("RGB", size, (dark, dark, dark + 4))
    d = ImageDraw.Draw(img)
    key = rng.randint(w // 24, w // 14)
    gap = max(4, key // 8)
    shade = dark + rng.randint(20, 50)
    for row, y in enumerate(range(-key // 2, h, key + gap)):
        for x in range(-key // 2 + (row % 3) * key // 3, w, key + gap):
            d.rounded_rectangle([x, y, x + key, y + key], radius=key // 8,
                                fill=(shade, shade, shade + 4))
            d.rectangle([x + key // 3, y + key // 3, x + key // 3 + key // 6, y + key // 3 + 3],
                        fill=(200, 200, 200))
    return img.filter(ImageFilter.GaussianBlur(1.5))


def projected_corners(rng, card_w, card_h, photo_size):
    """Corners of a card seen 10 to 25 degrees off square, turned, somewhere in the photo."""
    tilt = math.radians(rng.uniform(10, 25))
    axis = rng.uniform(0, math.pi)
    ax, ay = math.cos(axis), math.sin(axis)
    c, s = math.cos(tilt), math.sin(tilt)
    distance = 1.1 * photo_size[0]
    points = []
    for x, y in [(-card_w / 2, -card_h / 2), (card_w / 2, -card_h / 2), (card_w / 2, card_h / 2),
                 (-card_w / 2, card_h / 2)]:
        # Rodrigues' rotation of (x, y, 0) about the in-plane axis (ax, ay, 0).
        dot = x * ax + y * ay
        rx = x * c + ax * dot * (1 - c)
        ry = y * c + ay * dot * (1 - c)
        rz = (ax * y - ay * x) * s
        f = distance / (distance + rz)
        points.append((rx * f, ry * f))
    turn = math.radians(rng.uniform(-15, 15))
    ct, st = math.cos(turn), math.sin(turn)
    points = [(x * ct - y * st, x * st + y * ct) for x, y in points]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    margin = 0.03 * photo_size[0]
    cx = rng.uniform(margin - min(xs), photo_size[0] - margin - max(xs))
    cy = rng.uniform(margin - min(ys), photo_size[1] - margin - max(ys))
    return [(x + cx, y + cy) for x, y in points]


def glare(img, mask, rng):
    """A bright patch where the laminate mirrors a lamp or a window."""
    w, h = img.size
    box = mask.getbbox()
    if not box:
        return img
    gx = rng.uniform(box[0], box[2])
    gy = rng.uniform(box[1], box[3])
    radius = rng.uniform(0.06, 0.18) * (box[2] - box[0])
    stretch = rng.uniform(1.0, 2.5)
    angle = rng.uniform(0, math.pi)
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    u = (x - gx) * math.cos(angle) + (y - gy) * math.sin(angle)
    v = -(x - gx) * math.sin(angle) + (y - gy) * math.cos(angle)
    g = np.exp(-((u / (radius * stretch)) ** 2 + (v / radius) ** 2))
    g *= rng.uniform(0.5, 0.85) * (np.asarray(mask).astype(np.float32) / 255)
    arr = np.asarray(img).astype(np.float32)
    arr += (255 - arr) * g[..., None]
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGB")


PHOTO_SIZES = [(1280, 960), (1440, 1080), (1600, 1200), (2000, 1500)]


def phone_photo(cards, rng):
    """A phone photograph of one or more (card, mask) pairs side by side."""
    size = rng.choice(PHOTO_SIZES)
    backdrop = rng.choice([wood_backdrop, paper_backdrop, keyboard_backdrop])(size, rng)
    out = backdrop
    share = rng.uniform(0.45, 0.75) / len(cards)
    for i, (card, mask) in enumerate(cards):
        # The card's cut edge, which a photograph shows as a thin line of another shade.
        card = card.copy()
        rim = rng.randint(150, 200)
        ImageDraw.Draw(card).rounded_rectangle([0, 0, CARD_W - 1, CARD_H - 1], radius=32,
                                               outline=(rim, rim, rim + 4), width=4)
        card_w = share * size[0]
        card_h = card_w * CARD_H / CARD_W
        slot = (size[0] / len(cards), size[1])
        corners = projected_corners(rng, card_w, card_h, slot)
        corners = [(x + i * slot[0], y) for x, y in corners]
        src = [(0, 0), (CARD_W, 0), (CARD_W, CARD_H), (0, CARD_H)]
        coeffs = homography(src, corners)
        warped = card.transform(size, Image.PERSPECTIVE, coeffs, Image.BICUBIC)
        warped_mask = mask.transform(size, Image.PERSPECTIVE, coeffs, Image.BILINEAR)
        # The card's shadow on the surface under it.
        offset = (rng.randint(2, 10), rng.randint(2, 10))
        shadow = Image.new("L", size, 0)
        shadow.paste(warped_mask, offset)
        shadow = shadow.filter(ImageFilter.GaussianBlur(6)).point(lambda p: p * 0.45)
        out = Image.composite(Image.new("RGB", size, (0, 0, 0)), out, shadow)
        if rng.random() < 0.75:
            warped = glare(warped, warped_mask, rng)
        out.paste(warped, (0, 0), warped_mask)
    out = uneven_light(out, rng)
    out = out.filter(ImageFilter.GaussianBlur(rng.uniform(0.6, 1.2)))
    out = add_noise(out, rng.uniform(2, 4), rng)
    return jpeg(out, rng.randint(60, 85)), ".jpg"


TRAP_KINDS = ["two-cards", "card-word-name", "unlabelled-card", "page", "birth-disagrees"]


def page_photo(identity, fonts, rng):
    """A form that carries a valid number and a name, but is no card."""
    page = Image.new("RGB", (1600, 1200), (rng.randint(235, 250),) * 3)
    d = ImageDraw.Draw(page)
    d.text((120, 100), "个人信息登记表", font=fonts.name, fill=INK)
    rows = [("姓名", identity["name"]), ("性别", identity["sex"]), ("民族", identity["ethnicity"]),
            ("住址", identity["address"]), ("公民身份号码", "")]
    for i, (label, value) in enumerate(rows):
        y = 220 + i * 90
        d.text((120, y), label, font=fonts.value, fill=INK)
        d.text((420, y), value, font=fonts.value, fill=INK)
        d.line([(110, y + 60), (1480, y + 60)], fill=(120, 120, 120), width=2)
    d.text((420, 220 + 4 * 90 - 4), identity["number"], font=fonts.number, fill=INK)
    return jpeg(page.filter(ImageFilter.GaussianBlur(0.8)), 80), ".jpg"


def trap(kind, rng, fonts):
    """A picture of `kind` that must not rename anything."""
    identity = make_identity(rng)
    if kind == "two-cards":
        other = make_identity(rng)
        pair = [draw_card(identity, fonts, rng), draw_card(other, fonts, rng)]
        if rng.random() < 0.5:
            return phone_photo(pair, rng)
        grey = rng.randint(60, 120)
        backdrop = Image.new("RGB", (2 * CARD_W + 120, CARD_H + 80), (grey, grey, grey))
        img = backdrop
        for i, (card, mask) in enumerate(pair):
            img, _ = place_card(card, mask, img, (40 + CARD_W / 2 + i * (CARD_W + 40),
                                                   backdrop.height / 2), 1.0,
                                rng.uniform(-3, 3), 0.01, rng)
        return jpeg(img.filter(ImageFilter.GaussianBlur(0.8)), 75), ".jpg"
    if kind == "card-word-name":
        identity["name"] = rng.choice(CARD_WORDS)
        card, mask = draw_card(identity, fonts, rng)
        return photograph(card, mask, rng.choice(["clean", "mild"]), rng)
    if kind == "birth-disagrees":
        year, month, day = identity["birth"]
        identity["birth"] = (year, month, day % 28 + 1)
        card, mask = draw_card(identity, fonts, rng)
        return photograph(card, mask, rng.choice(["clean", "mild"]), rng)
    if kind == "unlabelled-card":
        card, mask = draw_card(identity, fonts, rng, labels=False)
        return photograph(card, mask, rng.choice(["clean", "mild"]), rng)
    return page_photo(identity, fonts, rng)


def portrait(rng):
    img = Image.new("RGB", (358, 441), (rng.randint(180, 240), rng.randint(180, 240), 250))
    d = ImageDraw.Draw(img)
    d.ellipse([119, 80, 239, 220], fill=(rng.randint(180, 230), rng.randint(140, 190), 140))
    d.rounded_rectangle([69, 250, 289, 441], radius=70, fill=(40, 50, 80))
    return jpeg(img, 85)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    parser.add_argument("--count", type=int, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--levels", default="clean,mild,hard")
    parser.add_argument("--level", default="mild", help="the level of --persons pictures")
    parser.add_argument("--names", default="", help="comma-separated names for the first cards")
    parser.add_argument("--no-fake-id", action="store_true",
                        help="leave out the FAKE-ID line the stand-in service reads")
    parser.add_argument("--upside-down", type=float, default=0.0,
                        help="fraction of pictures taken with the card turned by 180 degrees")
    parser.add_argument("--persons", action="store_true",
                        help="write person folders (card and portrait) instead of levels")
    parser.add_argument("--traps", action="store_true",
                        help="write pictures that must not rename anything instead of levels")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    fonts = Fonts()
    given_names = [n for n in args.names.split(",") if n]
    x_every = max(1, args.count // 3) if args.count >= 20 else 0
    rows = []
    levels = [args.level] if args.persons else args.levels.split(",")
    for level in levels:
        if level not in ("clean", "mild", "hard"):
            sys.exit(f"make-cards: unknown level {level}")
    os.makedirs(args.out, exist_ok=True)
    if args.traps:
        write_traps(args, rng, fonts)
        return
    for i in range(args.count):
        identity = make_identity(rng, force_x=bool(x_every) and i % x_every == x_every - 1)
        if i < len(given_names):
            identity["name"] = given_names[i]
            gbk = all(_encodes_gbk(c) for c in given_names[i])
            identity["kind"] = "named" if gbk else "outside-gbk"
        card, mask = draw_card(identity, fonts, rng)
        for level in levels:
            upside_down = rng.random() < args.upside_down
            shot_card, shot_mask = card, mask
            if upside_down:
                shot_card, shot_mask = card.rotate(180), mask.rotate(180)
            data, suffix = photograph(shot_card, shot_mask, level, rng)
            if not args.no_fake_id:
                data += f"FAKE-ID:{identity['number']}:{identity['name']}\n".encode("utf-8")
            if args.persons:
                folder = os.path.join(args.out, f"person{i + 1:03d}")
                os.makedirs(folder, exist_ok=True)
                _write(os.path.join(folder, "身份证正面" + suffix), data)
                _write(os.path.join(folder, "人脸.jpg"), portrait(rng))
                rel = os.path.join(f"person{i + 1:03d}", "身份证正面" + suffix)
            else:
                os.makedirs(os.path.join(args.out, level), exist_ok=True)
                rel = os.path.join(level, f"{i + 1:03d}{suffix}")
                _write(os.path.join(args.out, rel), data)
            year, month, day = identity["birth"]
            rows.append([rel, level, identity["number"], identity["name"], identity["kind"],
                         "1" if upside_down else "0", identity["sex"], identity["ethnicity"],
                         f"{year:04d}-{month:02d}-{day:02d}", identity["address"]])
    write_truth(args.out, rows)


def write_traps(args, rng, fonts):
    rows = []
    os.makedirs(os.path.join(args.out, "traps"), exist_ok=True)
    for i in range(args.count):
        kind = TRAP_KINDS[i % len(TRAP_KINDS)]
        data, suffix = trap(kind, rng, fonts)
        rel = os.path.join("traps", f"{i + 1:03d}{suffix}")
        _write(os.path.join(args.out, rel), data)
        rows.append([rel, "traps", "", "", kind, "0", "", "", "", ""])
    write_truth(args.out, rows)


def write_truth(out, rows):
    with open(os.path.join(out, "truth.tsv"), "w", encoding="utf-8") as f:
        f.write("file\tlevel\tnumber\tname\tkind\tupside_down\tsex\tethnicity\tbirth\taddress\n")
        for row in rows:
            f.write("\t".join(row) + "\n")


def _encodes_gbk(c):
    try:
        c.encode("gbk")
        return True
    except UnicodeEncodeError:
        return False


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
