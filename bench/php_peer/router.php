<?php
// The comparison peer of shop_server_bench: the two whole-list reads written the way a shop's
// own PHP scripts are, over the same SQLite file. Run with
//   SHOP_BENCH_DB=/path/shop.sqlite php -S 127.0.0.1:PORT router.php
$db = new PDO('sqlite:' . getenv('SHOP_BENCH_DB'));
$db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
switch (basename(parse_url($_SERVER['REQUEST_URI'], PHP_URL_PATH))) {
case 'venteh.php':
    $rows = $db->query('SELECT * FROM sale_lines')->fetchAll(PDO::FETCH_ASSOC);
    break;
case 'vessale.php':
    $rows = $db->query("SELECT * FROM stock_lots WHERE etat = 'treu'")->fetchAll(PDO::FETCH_ASSOC);
    break;
default:
    http_response_code(404);
    exit;
}
header('Content-Type: application/json; charset=utf-8');
echo json_encode($rows);
