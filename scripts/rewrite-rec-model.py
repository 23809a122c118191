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


# The fused depthwise convolution that the engine registers with OpenCV (depthwise_conv_layer.cpp):
# OpenCV 4.6 runs a 5x5 depthwise convolution through its general path at a fraction of its
# speed, and each scalar Mul, Add and the four nodes of a hard swish around it is a further pass
# over the whole tensor. The node takes them all in as attributes.
FUSED_DEPTHWISE = "IdrDepthwiseConv"


class Graph:
    """The nodes with who makes and who reads each tensor, kept current by the passes."""

    def __init__(self, model):
        self.model = model
        self.g = model.graph
        self.refresh()

    def refresh(self):
        self.values = {init.name: numpy_helper.to_array(init) for init in self.g.initializer}
        self.producer = {o: n for n in self.g.node for o in n.output}
        self.readers = {}
        for n in self.g.node:
            for i in n.input:
                self.readers.setdefault(i, []).append(n)
        self.outputs = {o.name for o in self.g.output}
        self.by_name = {n.name: n for n in self.g.node}

    def each(self, op_type):
        """The nodes of `op_type`, each looked up again when its turn comes: a change before it
        rebuilds the node list, and may have removed it."""
        for name in [n.name for n in self.g.node if n.op_type == op_type]:
            node = self.by_name.get(name)
            if node is not None:
                yield node

    def scalar(self, name):
        v = self.values.get(name)
        return float(v.ravel()[0]) if v is not None and v.size == 1 else None

    def only_reader(self, tensor):
        """The one node that reads `tensor`, or None when it has several or is a graph output."""
        readers = self.readers.get(tensor, [])
        return readers[0] if len(readers) == 1 and tensor not in self.outputs else None

    def scalar_operand(self, node, op):
        """(scalar, other input) when `node` is `op` of a scalar constant and one tensor."""
        if node is None or node.op_type != op or len(node.input) != 2:
            return None
        for k in (0, 1):
            c = self.scalar(node.input[k])
            if c is not None and node.input[1 - k] not in self.values:
                return c, node.input[1 - k]
        return None

    def affine_after(self, tensor):
        """(scale, shift, last node, nodes) for Mul and/or Add by scalars that alone read `tensor`."""
        scale, shift, taken, current = 1.0, 0.0, [], tensor
        reader = self.only_reader(current)
        mul = self.scalar_operand(reader, "Mul")
        if mul:
            scale, taken, current = mul[0], [reader], reader.output[0]
            reader = self.only_reader(current)
        add = self.scalar_operand(reader, "Add")
        if add:
            shift, taken, current = add[0], taken + [reader], reader.output[0]
        return scale, shift, current, taken

    def affine_before(self, tensor):
        """(scale, shift, input, nodes) for Mul and/or Add by scalars that make `tensor` and are
        read by nothing else."""
        scale, shift, taken, current = 1.0, 0.0, [], tensor
        node = self.producer.get(current)
        add = self.scalar_operand(node, "Add")
        if add and self.only_reader(current):
            shift, taken, current = add[0], [node], add[1]
            node = self.producer.get(current)
        mul = self.scalar_operand(node, "Mul")
        if mul and self.only_reader(current):
            scale, shift, taken, current = mul[0], shift, taken + [node], mul[1]
        return scale, shift, current, taken

    def set_value(self, name, array):
        for init in self.g.initializer:
            if init.name == name:
                init.CopyFrom(numpy_helper.from_array(array.astype(np.float32), name))
                break
        else:
            self.g.initializer.append(numpy_helper.from_array(array.astype(np.float32), name))
        self.values[name] = array

    def replace(self, removed, added):
        """Drops the nodes `removed` and puts `added` where the first of them stood."""
        names = {n.name for n in removed}
        nodes, placed = [], False
        for n in self.g.node:
            if n.name in names:
                if not placed:
                    nodes.extend(added)
                    placed = True
                continue
            nodes.append(n)
        del self.g.node[:]
        self.g.node.extend(nodes)
        self.refresh()


def fuse_hard_swish(graph):
    """x * clip(x + 3, 0, 6) / 6 becomes one HardSwish node."""
    count = 0
    for div in graph.each("Div"):
        d = graph.scalar_operand(div, "Div")
        if not d or d[0] != 6.0 or div.input[1] not in graph.values:
            continue
        mul = graph.producer.get(d[1])
        if mul is None or mul.op_type != "Mul" or not graph.only_reader(mul.output[0]):
            continue
        for k in (0, 1):
            clip = graph.producer.get(mul.input[k])
            if clip is None or clip.op_type != "Clip" or not graph.only_reader(clip.output[0]):
                continue
            limits = attributes(clip)
            add = graph.producer.get(clip.input[0])
            a = graph.scalar_operand(add, "Add")
            if (limits.get("min") != 0.0 or limits.get("max") != 6.0 or not a or a[0] != 3.0
                    or a[1] != mul.input[1 - k] or not graph.only_reader(add.output[0])):
                continue
            node = helper.make_node("HardSwish", [a[1]], [div.output[0]], name=div.name + ".hard_swish")
            graph.replace([add, clip, mul, div], [node])
            count += 1
            break
    return count


def conv_weights(graph, conv):
    w = graph.values[conv.input[1]]
    b = graph.values[conv.input[2]] if len(conv.input) > 2 else np.zeros(w.shape[0], np.float32)
    return w, b


def set_conv_weights(graph, conv, w, b):
    graph.set_value(conv.input[1], w)
    if len(conv.input) < 3:
        conv.input.append(conv.name + ".bias")
    graph.set_value(conv.input[2], b)


def fold_affine_after_conv(graph):
    """Conv then Mul and Add by scalars: the scalars go into the weights and the bias."""
    count = 0
    for conv in graph.each("Conv"):
        if conv.op_type != "Conv" or conv.input[1] not in graph.values:
            continue
        scale, shift, last, taken = graph.affine_after(conv.output[0])
        if not taken:
            continue
        w, b = conv_weights(graph, conv)
        set_conv_weights(graph, conv, w * scale, b * scale + shift)
        folded = helper.make_node("Conv", list(conv.input), [last], name=conv.name)
        folded.attribute.extend(conv.attribute)
        graph.replace([conv] + taken, [folded])
        count += 1
    return count


def is_pointwise(conv):
    a = attributes(conv)
    return (a.get("kernel_shape") == [1, 1] and a.get("group", 1) == 1
            and not any(a.get("pads", [0])))


def fold_affine_into_pointwise(graph):
    """Mul and Add by scalars read only by an unpadded 1x1 Conv: folded into its weights."""
    count = 0
    for conv in graph.each("Conv"):
        if conv.op_type != "Conv" or conv.input[1] not in graph.values or not is_pointwise(conv):
            continue
        scale, shift, source, taken = graph.affine_before(conv.input[0])
        if not taken:
            continue
        w, b = conv_weights(graph, conv)
        set_conv_weights(graph, conv, w * scale, b + shift * w.sum(axis=(1, 2, 3)))
        folded = helper.make_node("Conv", [source] + list(conv.input[1:]), list(conv.output),
                                  name=conv.name)
        folded.attribute.extend(conv.attribute)
        graph.replace(taken + [conv], [folded])
        count += 1
    return count


def fuse_depthwise(graph):
    """Each depthwise Conv becomes one fused node with the scalar affine before it (applied to
    the picture, not to its zero padding), its hard swish and the scalar affine after that."""
    count = 0
    for conv in graph.each("Conv"):
        if conv.op_type != "Conv" or conv.input[1] not in graph.values:
            continue
        w, b = conv_weights(graph, conv)
        a = attributes(conv)
        if a.get("group", 1) != w.shape[0] or w.shape[1] != 1 or a.get("dilations", [1, 1]) != [1, 1]:
            continue
        in_scale, in_shift, source, before = graph.affine_before(conv.input[0])
        last, after, swish = conv.output[0], [], 0
        reader = graph.only_reader(last)
        if reader is not None and reader.op_type == "HardSwish":
            swish, last, after = 1, reader.output[0], [reader]
        out_scale, out_shift = 1.0, 0.0
        if swish:
            out_scale, out_shift, last, taken = graph.affine_after(last)
            after += taken
        if len(conv.input) < 3:
            set_conv_weights(graph, conv, w, b)
        node = helper.make_node(
            FUSED_DEPTHWISE, [source, conv.input[1], conv.input[2]], [last], name=conv.name,
            kernel_shape=a["kernel_shape"], strides=a.get("strides", [1, 1]),
            pads=a.get("pads", [0, 0, 0, 0]), input_scale=in_scale, input_shift=in_shift,
            hard_swish=swish, output_scale=out_scale, output_shift=out_shift)
        graph.replace(before + [conv] + after, [node])
        count += 1
    return count


def square_by_product(graph):
    """Pow(x, 2) becomes Mul(x, x): OpenCV raises each element to a power the slow way."""
    count = 0
    for node in graph.each("Pow"):
        if node.op_type == "Pow" and graph.scalar(node.input[1]) == 2.0:
            product = helper.make_node("Mul", [node.input[0], node.input[0]], list(node.output),
                                       name=node.name)
            graph.replace([node], [product])
            count += 1
    return count


def matmul_to_gemm(graph, shapes):
    """MatMul of a [1, T, C] tensor by constant weights, with the LayerNorm scale and shift that
    alone feed it and the bias Add after it folded in, becomes one Gemm between two Reshapes:
    OpenCV cannot add a vector along the last axis of a rank-3 tensor."""
    count = 0
    for mm in graph.each("MatMul"):
        if mm.op_type != "MatMul" or mm.input[1] not in graph.values:
            continue
        dims = shapes.get(mm.input[0])
        if not dims or len(dims) != 3 or dims[0] != 1:
            continue
        w = graph.values[mm.input[1]].astype(np.float64)
        bias = np.zeros(w.shape[1])
        removed, source = [], mm.input[0]
        # The LayerNorm's affine: Add(Mul(x, gamma), beta), both [C].
        add = graph.producer.get(source)
        if (add is not None and add.op_type == "Add" and add.input[1] in graph.values
                and graph.values[add.input[1]].shape == (w.shape[0],) and graph.only_reader(source)):
            mul = graph.producer.get(add.input[0])
            if (mul is not None and mul.op_type == "Mul" and mul.input[1] in graph.values
                    and graph.values[mul.input[1]].shape == (w.shape[0],)
                    and graph.only_reader(add.input[0])):
                gamma, beta = graph.values[mul.input[1]], graph.values[add.input[1]]
                bias += beta @ w
                w = gamma[:, None] * w
                removed, source = [mul, add], mul.input[0]
        last = mm.output[0]
        reader = graph.only_reader(last)
        if (reader is not None and reader.op_type == "Add" and reader.input[1] in graph.values
                and graph.values[reader.input[1]].shape == (w.shape[1],)):
            bias += graph.values[reader.input[1]]
            last, after = reader.output[0], [reader]
        else:
            after = []
        tag = mm.name + ".gemm"
        graph.set_value(tag + ".w", w.T.copy())  # [N, C], as a fully connected layer keeps it
        graph.set_value(tag + ".b", bias)
        graph.g.initializer.append(numpy_helper.from_array(np.array([dims[1], dims[2]], np.int64), tag + ".in_shape"))
        graph.g.initializer.append(numpy_helper.from_array(np.array([1, dims[1], w.shape[1]], np.int64), tag + ".out_shape"))
        nodes = [
            helper.make_node("Reshape", [source, tag + ".in_shape"], [tag + ".in"], name=tag + ".r0"),
            helper.make_node("Gemm", [tag + ".in", tag + ".w", tag + ".b"], [tag + ".out"], name=tag,
                             transB=1),
            helper.make_node("Reshape", [tag + ".out", tag + ".out_shape"], [last], name=tag + ".r1"),
        ]
        graph.replace(removed + [mm] + after, nodes)
        count += 1
    return count


def logits_out(graph):
    """The net ends in the classes' scores, not in their Softmax: a frame that reads as the CTC
    blank needs only its highest score, and the engine works out the probability of the others'
    best class itself. A Softmax over every class of every frame is a sixth of a run."""
    out = graph.g.output[0]
    last = graph.producer.get(out.name)
    if last is None or last.op_type != "Softmax":
        return 0
    graph.replace([last], [])
    out.name = last.input[0]
    return 1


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
    # Checked before fusing: HardSwish is newer than the graph's opset and the fused node is
    # ours, neither of which the checker knows; OpenCV reads both.
    onnx.checker.check_model(model)
    shapes = static_shapes(model)  # before the fused node, which shape inference cannot see through
    graph = Graph(model)
    fused = {
        "hard swish": fuse_hard_swish(graph),
        "conv affine": fold_affine_after_conv(graph),
        "depthwise": fuse_depthwise(graph),
        "pointwise affine": fold_affine_into_pointwise(graph),
        "square": square_by_product(graph),
        "gemm": matmul_to_gemm(graph, shapes),
        "logits": logits_out(graph),
    }
    drop_unused_initializers(model)
    wrapped = wrap_channel_last_affine(model)
    drop_unused_initializers(model)
    for out in g.output:
        out.type.tensor_type.shape.Clear()
    remaining = [n.op_type for n in g.node if n.op_type == "Shape"]
    if remaining:
        sys.exit(f"rewrite-rec-model: {len(remaining)} Shape nodes left unfolded")
    onnx.save(model, target)
    folded = ", ".join(f"{v} {k}" for k, v in fused.items())
    print(f"rewrite-rec-model: width {width}, {folded}, {wrapped} affine nodes wrapped, {len(g.node)} nodes")


if __name__ == "__main__":
    main()
