export { TableBlock, TableRowBlock, TableCellBlock, TableHeaderBlock, cellRender } from './tableNodes';
export { parseTableDimension, describeTableSize, TABLE_PRESETS, MAX_TABLE_DIMENSION, MIN_TABLE_DIMENSION } from './tableDialogModel';
export { TABLE_MENU, CELL_BACKGROUNDS, submenuOpensLeft, clearCellContent, SUBMENU_WIDTH, SUBMENU_ROOM, SUBMENU_CLOSE_DELAY_MS } from './tableMenuModel';
