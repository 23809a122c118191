#!/usr/bin/python3
"""Rewrites the PP-OCRv4 text recogniser so that OpenCV 4.6's DNN module can run it.

OpenCV 4.6 cannot import the stock graph: its Shape chains need dynamic shapes, Clip may carry
its limits as inputs, and the LayerNorm affine Mul/Add on [N, T, C] tensors fail inside the
importer. This script fixes the input to 1x3x48xWIDTH, folds every shape computation into
constants, moves Clip limits into attributes and runs each LayerNorm Mul/Add on the channel axis
between two Transposes. One output file per width: a cv::dnn::Net must keep one input shape.

usage: rewrite-rec-model.py INPUT.onnx OUTPUT.onnx WIDTH
"""

import sys

import numpy as np
import onnx
from onnx import helper, numpy_helper, shape_inference
from onnx.mapping import TENSOR_TYPE_TO_NP_TYPE

HEIGHT = 48


def attributes(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def evaluate(node, values, shapes):
    """The value of a node whose inputs are all known, or None when it is not foldable."""
    op = node.op_type
    a = attributes(node)
    ins = [values.get(i) for i in node.input]
    if op == "Constant":
        return numpy_helper.to_array(a["value"])
    if op == "Shape":
        dims = shapes.get(node.input[0])
        if dims is None or any(d is None for d in dims):
            return None
        return np.array(dims, dtype=np.int64)
    if any(v is None for v in ins):
        return None
    if op == "Cast":
        return ins[0].astype(TENSOR_TYPE_TO_NP_TYPE[a["to"]])
    if op == "Slice":
        x = ins[0]
        if len(ins) > 1:
            starts, ends = ins[1], ins[2]
            axes = ins[3] if len(ins) > 3 else list(range(len(starts)))
        else:
            starts, ends, axes = a["starts"], a["ends"], a.get("axes", list(range(len(a["starts"]))))
        index = [slice(None)] * x.ndim
        for s, e, ax in zip(starts, ends, axes):
            index[int(ax)] = slice(int(s), int(min(e, 2**62)))
        return x[tuple(index)]
    if op == "Concat":
        return np.concatenate([np.atleast_1d(v) for v in ins], axis=a["axis"])
    if op == "Gather":
        return np.take(ins[0], ins[1], axis=a.get("axis", 0))
    if op == "Unsqueeze":
        x = ins[0]
        for ax in sorted(a["axes"]):
            x = np.expand_dims(x, ax)
        return x
    if op == "Squeeze":
        return np.squeeze(ins[0], axis=tuple(a["axes"])) if "axes" in a else np.squeeze(ins[0])
    arithmetic = {"Add": np.add, "Sub": np.subtract, "Mul": np.multiply}
    if op in arithmetic and all(v.size <= 16 for v in ins) and ins[0].dtype.kind == "i":
        return arithmetic[op](ins[0], ins[1]).astype(ins[0].dtype)
    if op == "Div" and all(v.size <= 16 for v in ins) and ins[0].dtype.kind == "i":
        return (ins[0] // ins[1]).astype(ins[0].dtype)
    return None


def static_shapes(model):
    inferred = shape_inference.infer_shapes(model)
    shapes = {}
    for vi in list(inferred.graph.value_info) + list(inferred.graph.input) + list(inferred.graph.output):
        t = vi.type.tensor_type
        if t.HasField("shape"):
            shapes[vi.name] = [d.dim_value if d.HasField("dim_value") else None for d in t.shape.dim]
    return shapes


def fold_constants(model):
    """Replaces every foldable node by an initializer; true when anything changed."""
    g = model.graph
    shapes = static_shapes(model)
    values = {init.name: numpy_helper.to_array(init) for init in g.initializer}
    keep, changed = [], False
    for node in g.node:
        # Only small tensors are folded: shape arithmetic, not weights.
        v = evaluate(node, values, shapes) if node.op_type in FOLDABLE else None
        if v is None or v.size > 64 and node.op_type != "Constant":
            keep.append(node)
            continue
        values[node.output[0]] = v
        if node.op_type != "Constant":
            changed = True
        g.initializer.append(numpy_helper.from_array(np.asarray(v), node.output[0]))
    del g.node[:]
    g.node.extend(keep)
    return changed


FOLDABLE = {"Constant", "Shape", "Cast", "Slice", "Concat", "Gather", "Unsqueeze", "Squeeze",
            "Add", "Sub", "Mul", "Div"}


def drop_unused_initializers(model):
    g = model.graph
    used = {i for n in g.node for i in n.input} | {o.name for o in g.output}
    kept = [init for init in g.initializer if init.name in used]
    del g.initializer[:]
    g.initializer.extend(kept)
    names = {init.name for init in kept}
    inputs = [i for i in g.input if i.name not in {x.name for x in g.initializer} or i.name in names]
    inputs = [i for i in inputs if i.name in used or i.name == g.input[0].name]
    del g.input[:]
    g.input.extend(inputs)


def clip_limits_to_attributes(model):
    g = model.graph
    values = {init.name: numpy_helper.to_array(init) for init in g.initializer}
    for node in g.node:
        if node.op_type != "Clip" or len(node.input) == 1:
            continue
        limits = list(node.input[1:])
        del node.input[1:]
        for name, attr in zip(limits, ("min", "max")):
            if name:
                node.attribute.append(helper.make_attribute(attr, float(values[name])))


def wrap_channel_last_affine(model):
    """Mul/Add by a constant vector over the last axis of a rank-3 tensor become the same
    operation on axis 1 between two Transposes, which OpenCV maps to its channel-wise layers."""
    g = model.graph
    shapes = static_shapes(model)
    values = {init.name: numpy_helper.to_array(init) for init in g.initializer}
    nodes, count = [], 0
    for node in g.node:
        if node.op_type in ("Mul", "Add") and node.input[1] in values:
            x, c = node.input[0], values[node.input[1]]
            dims = shapes.get(x)
            if dims and len(dims) == 3 and c.ndim == 1 and c.size > 1 and c.size == dims[2]:
                tag = f"{node.name}.channel_first"
                const = numpy_helper.from_array(c.reshape(-1, 1).astype(c.dtype), tag + ".c")
                g.initializer.append(const)
                nodes.append(helper.make_node("Transpose", [x], [tag + ".in"], name=tag + ".t0",
                                              perm=[0, 2, 1]))
                nodes.append(helper.make_node(node.op_type, [tag + ".in", const.name],
                                              [tag + ".out"], name=tag))
                nodes.append(helper.make_node("Transpose", [tag + ".out"], list(node.output),
                                              name=tag + ".t1", perm=[0, 2, 1]))
                count += 1
                continue
        nodes.append(node)
    del g.node[:]
    g.node.extend(nodes)
    return count


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, target, width = sys.argv[1], sys.argv[2], int(sys.argv[3])
    model = onnx.load(source)
    g = model.graph
    dims = g.input[0].type.tensor_type.shape.dim
    for d, v in zip(dims, (1, 3, HEIGHT, width)):
        d.Clear()
        d.dim_value = v
    del g.value_info[:]
    while fold_constants(model):
        drop_unused_initializers(model)
        del g.value_info[:]
    drop_unused_initializers(model)
    clip_limits_to_attributes(model)
    wrapped = wrap_channel_last_affine(model)
    drop_unused_initializers(model)
    for out in g.output:
        out.type.tensor_type.shape.Clear()
    remaining = [n.op_type for n in g.node if n.op_type == "Shape"]
    if remaining:
        sys.exit(f"rewrite-rec-model: {len(remaining)} Shape nodes left unfolded")
    onnx.checker.check_model(model)
    onnx.save(model, target)
    print(f"rewrite-rec-model: width {width}, {wrapped} affine nodes wrapped, {len(g.node)} nodes")


if __name__ == "__main__":
    main()
