import Kolvane

// The base map under every map; dark streets on light ground turn round in the dark theme.
TileLayer {
    colorMatrix: Theme.dark ? MapTexts.darkMatrix : []
}
