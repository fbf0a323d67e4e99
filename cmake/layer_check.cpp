// Nothing of its own: a layer's shared object is linked from this and the layer's archive
// alone, so that every symbol the layer uses must come from the layers it names.
